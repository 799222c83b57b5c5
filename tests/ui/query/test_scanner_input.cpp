// A scanner's input told from typing: the whole text fast, then Enter.
#include "ui/query/scanner_input.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TypingCase {
    const char* what;
    QString before; // already in the field, not selected
    QString typed;
    int delayMs;    // between the keys, Enter included
    bool scan;
};

TEST(ScannerInput, TheWholeTextTypedFastAndEnterIsAScan)
{
    const TypingCase cases[] = {
        {"a scanner", "", "SK20261213-0042", 0, true},
        {"a person", "", "SK20261213-0042", 120, false},
        {"too short to be a code", "", "SK1", 0, false},
        {"added to what was typed before", "SK", "20261213", 0, false},
    };
    // Each case builds its own field and scanner object, so neither the text nor the key times of
    // one case can reach the next.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit field;
        field.setText(c.before);
        ScannerInput scanner(&field);
        QSignalSpy scans(&scanner, &ScannerInput::scanned);
        QSignalSpy entered(&field, &QLineEdit::returnPressed);
        QTest::qWait(80); // the first key comes after a pause, as from a person or a scanner
        // The delay is waited before each key, so 120 ms separates the person's keys, while 0
        // sends the scanner's keys back to back.
        QTest::keyClicks(&field, c.typed, Qt::NoModifier, c.delayMs);
        QTest::keyClick(&field, Qt::Key_Return, Qt::NoModifier, c.delayMs);
        EXPECT_EQ(scans.size(), c.scan ? 1 : 0);
        EXPECT_EQ(entered.size(), c.scan ? 0 : 1) << "a scan takes the Enter, typing keeps it";
        if (c.scan) {
            EXPECT_EQ(scans.at(0).at(0).toString(), c.typed);
            EXPECT_EQ(field.selectedText(), c.typed) << "selected: the next scan replaces it";
        }
    }
}

TEST(ScannerInput, AnEditBetweenTheKeysIsNoScanAndTheNextScanReplacesTheLast)
{
    QLineEdit field;
    ScannerInput scanner(&field);
    QSignalSpy scans(&scanner, &ScannerInput::scanned);
    // These keys are as quick as a scan and leave the ten characters SK20261213 in the field, so
    // the Backspace is what keeps the Enter from being reported.
    QTest::keyClicks(&field, "SK2026");
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, "61213");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(scans.isEmpty());

    field.clear();
    QTest::qWait(80);
    QTest::keyClicks(&field, "SK0001");
    // The keypad's Enter ends a scan just as Return does in the cases above.
    QTest::keyClick(&field, Qt::Key_Enter);
    QTest::qWait(80);
    // The field is not cleared first. The result is SK0002 and not SK0001SK0002 because the first
    // scan left its text selected, so the new keys replace it.
    QTest::keyClicks(&field, "SK0002");
    QTest::keyClick(&field, Qt::Key_Enter);
    ASSERT_EQ(scans.size(), 2);
    EXPECT_EQ(scans.at(1).at(0).toString(), "SK0002");
}

} // namespace
