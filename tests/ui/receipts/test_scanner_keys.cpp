// Keys held back while a scanner types them, handed on when they turn out to be typing.
#include "ui/receipts/scanner_keys.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct KeysCase {
    const char* what;
    QString typed;
    int delayMs; // between the keys, Enter included
    bool scan;
};

TEST(ScannerKeys, AFastRunEndedByEnterIsAScanAndEverythingElseArrivesAsTyped)
{
    // The first and third cases both come without delay and end in Enter; what sets them apart is
    // the text, thirteen characters against two.
    const KeysCase cases[] = {
        {"a scanner", "6901234567892", 0, true},
        {"a person", "G001", 120, false},
        {"too short for a code", "G1", 0, false},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit target;
        ScannerKeys scanner(&target);
        QSignalSpy scans(&scanner, &ScannerKeys::scanned);
        QSignalSpy entered(&target, &QLineEdit::returnPressed);
        QTest::keyClicks(&target, c.typed, Qt::NoModifier, c.delayMs);
        QTest::keyClick(&target, Qt::Key_Return, Qt::NoModifier, c.delayMs);
        // Keys still held back get time to be handed on before the spies and the text are read.
        QTest::qWait(100);
        // Fatal on a mismatch, because scans.at(0) below may not be read from an empty spy.
        ASSERT_EQ(scans.size(), c.scan ? 1 : 0);
        if (c.scan) {
            EXPECT_EQ(scans.at(0).at(0).toString(), c.typed);
            EXPECT_EQ(target.text(), "") << "a scan goes nowhere else";
            EXPECT_EQ(entered.size(), 0);
        } else {
            EXPECT_EQ(target.text(), c.typed) << "typing reaches the widget, in order";
            EXPECT_EQ(entered.size(), 1) << "after the characters";
        }
    }
}

TEST(ScannerKeys, KeysThatStopWithoutEnterArriveAfterAMoment)
{
    QLineEdit target;
    ScannerKeys scanner(&target);
    QSignalSpy scans(&scanner, &ScannerKeys::scanned);
    QTest::keyClicks(&target, "G0001");
    // Read straight after the last key, with no wait in between, so the run is still being held.
    EXPECT_EQ(target.text(), "") << "held while they come fast";
    QTest::qWait(150);
    EXPECT_EQ(target.text(), "G0001");
    // This Enter comes after the run was handed on, so it must not turn the text already in the
    // field into a scan.
    QTest::keyClick(&target, Qt::Key_Return);
    EXPECT_TRUE(scans.isEmpty());
}

} // namespace
