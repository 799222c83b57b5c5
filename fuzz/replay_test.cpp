// Every stored fuzz input (the minimised corpora and each input that once
// crashed, hung or upset a sanitizer) runs through its target again.
#include "fuzz_harnesses.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

TEST(FuzzReplay, EveryStoredInputRunsThroughItsTarget)
{
    const QDir corpora(QStringLiteral(VELTRIM_FUZZ_DIR "/corpus"));
    int inputs = 0;
    for (const QString& target : fuzz::TargetNames()) {
        QDirIterator it(corpora.filePath(target), QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(fuzz::RunTarget(target, file.readAll()));
            // A stored input that once hung must stay quick.
            EXPECT_LT(clock.elapsed(), 5000) << file.fileName().toStdString();
            ++count;
        }
        EXPECT_GT(count, 0) << "no stored inputs for " << target.toStdString();
        inputs += count;
    }
    RecordProperty("inputs", inputs);
}
