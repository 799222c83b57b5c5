// The workbook reader on files it cannot read: a message for the user, never a crash.

#include "core/sheets/compound_file.h"
#include "core/sheets/reader_support.h"
#include "core/sheets/sheet_export.h"
#include "core/sheets/workbook_reader.h"
#include "core/sheets/xls_workbook.h"

#include "sheet_test_support.h"

#include <QBuffer>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace sheet_test;
using namespace sheets_detail;

namespace {

// ASSERT_TRUE leaves this helper, not the test that called it, so after a failed open the caller
// runs on with the failure recorded. WriteOnly truncates, which lets the damage test reuse its
// file names, and the QFile destructor closes the file before the reader opens it.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds the file in memory and hands back its bytes. The check is an EXPECT because ASSERT macros
// need a function that returns void.
QByteArray CompoundFile(const QString& stream, const QVector<QByteArray>& parts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteCompoundFile(buffer, stream, parts));
    return buffer.data();
}

// The sample workbook with a FILEPASS record (RC4 encryption) after the first
// BOF. With `scramble`, the records after it are garbled the way encryption
// garbles them: record headers, BOF records and the sheet offsets of BOUNDSHEET
// stay readable, everything else does not.
QByteArray EncryptedXls(bool scramble)
{
    // The first part holds the workbook globals and the rest hold sheets. The code below edits the
    // parts before they are packed, while record positions are still easy to follow.
    QVector<QByteArray> parts = BuildXlsWorkbookStream(SampleTable());
    QByteArray filepass;
    // Record type 0x002F and body length 0x0036, both little-endian. 0x0036 is 54, the 6 bytes and
    // 48 bytes appended next, so changing either of them means changing this length too.
    filepass.append("\x2F\x00\x36\x00", 4);
    filepass.append("\x01\x00\x01\x00\x01\x00", 6); // RC4, version 1.1
    filepass.append(QByteArray(48, '\x5A'));         // salt, verifier, verifier hash

    QByteArray& globals = parts[0];
    // A record is a 2-byte type, a 2-byte length and the body. The first record therefore ends at
    // 4 + bofLength, which is where the new one goes in.
    const quint16 bofLength = qFromLittleEndian<quint16>(globals.constData() + 2);
    globals.insert(4 + bofLength, filepass);
    for (int p = 0; p < parts.size(); ++p) {
        QByteArray& part = parts[p];
        // Walks the part record by record. The condition makes sure a whole 4-byte header is there
        // before it is read, and the step is taken at the end of the body because it depends on
        // the length found.
        for (qsizetype at = 0; at + 4 <= part.size();) {
            const quint16 type = qFromLittleEndian<quint16>(part.constData() + at);
            const quint16 length = qFromLittleEndian<quint16>(part.constData() + at + 2);
            char* body = part.data() + at + 4;
            // The body starts with the 4-byte position of the sheet. The inserted record takes 4 +
            // 6 + 48 = 58 bytes, so the position grows by 58, with or without scrambling.
            if (type == 0x0085) // BOUNDSHEET: the sheet moves down by the inserted record
                qToLittleEndian<quint32>(qFromLittleEndian<quint32>(body) + quint32(filepass.size()), body);
            const bool clear = type == 0x0809 || type == 0x002F || (p == 0 && at < 4 + bofLength);
            if (scramble && !clear) {
                // In a BOUNDSHEET body the first 4 bytes are skipped, so the position corrected
                // above stays readable while the sheet name behind it is garbled. Lengths are
                // unchanged, so the walk still meets the next header.
                for (int i = type == 0x0085 ? 4 : 0; i < length; ++i)
                    body[i] = char(body[i] ^ 0xA5);
            }
            at += 4 + length;
        }
    }
    return CompoundFile(QStringLiteral("Workbook"), parts);
}

// The callback writes to the path it is given and returns its error text, empty on success. The
// bytes are read before the function returns, because the temporary directory and the file in it
// go away with `dir`.
QByteArray FileBytes(const std::function<QString(const QString&)>& write)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x"));
    EXPECT_EQ(write(path), QString());
    return ReadFileBytes(path);
}

QByteArray SampleXls()
{
    return FileBytes([](const QString& p) { return WriteXls(p, SampleTable()).message(); });
}

QByteArray SampleXlsx()
{
    return FileBytes([](const QString& p) { return WriteXlsx(p, SampleTable()).message(); });
}

QByteArray ZipBytes(const std::map<std::string, std::string>& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    WriteZip(path, parts);
    return ReadFileBytes(path);
}

// Fixed texts are compared whole. Damaged-file messages are recognised by the first 8 characters
// of the text built with an empty argument, so differing details behind them do not matter, and
// messages that name a sheet by their opening words.
bool IsReaderMessage(const QString& message)
{
    return message == NotAWorkbookText() || message == PasswordProtectedText() || message == TooLargeText()
        || message == MissingFileText() || message == NoSheetsText()
        || message.startsWith(DamagedText(QString()).left(8)) || message.startsWith(QStringLiteral("工作表“"));
}

} // namespace

TEST(WorkbookErrors, FilesThatAreNoReadableWorkbookGiveTheirMessageOnOpening)
{
    QByteArray xlsx = SampleXlsx();
    QByteArray xls = SampleXls();
    QByteArray xlsHeaderless = xls;
    // Offset 30 of a compound file holds the sector size as a power of two: 7 asks for 128 bytes,
    // where 9 would give the usual 512. The explicit length 2 is needed because the replacement
    // contains a zero byte.
    xlsHeaderless.replace(30, 2, "\x07\x00", 2); // sector size that does not exist
    auto withoutWorkbookPart = Package({{"甲", ""}});
    withoutWorkbookPart.erase("xl/workbook.xml");

    struct Case {
        const char* what;
        QByteArray bytes;
        QString expected; // empty: any damaged-file message
    };
    // Cutting to size * 6 / 10 keeps the first 60 percent, 6,000 of 10,000 bytes for instance. A
    // zip loses the directory at its end that way. Both encrypted .xls variants expect the same
    // answer: the FILEPASS record must be noticed whether or not the records behind it make sense.
    const Case cases[] = {
        {"empty file", QByteArray(), NotAWorkbookText()},
        {"text", QByteArray("这不是表格\r\n").repeated(50), NotAWorkbookText()},
        {"zip of other files", ZipBytes({{"readme.txt", "hello"}}), NotAWorkbookText()},
        {"package without workbook", ZipBytes(withoutWorkbookPart), NotAWorkbookText()},
        {"xlsx cut short", xlsx.left(xlsx.size() * 6 / 10), {}},
        {"xls cut short", xls.left(xls.size() * 6 / 10), {}},
        {"xls with a broken header", xlsHeaderless, {}},
        {"xls with a password", EncryptedXls(false), PasswordProtectedText()},
        {"xls encrypted", EncryptedXls(true), PasswordProtectedText()},
        {"xlsx with a password", CompoundFile(QStringLiteral("EncryptedPackage"), {QByteArray(5000, '\x33')}),
         PasswordProtectedText()},
        {"compound file without workbook", CompoundFile(QStringLiteral("Contents"), {QByteArray(100, 'x')}),
         NotAWorkbookText()},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // The xlsx and text cases get the .xls ending too, so the expected answers must come from
        // the content and not from the file name.
        const QString path = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".xls"));
        WriteBytes(path, c.bytes);
        Workbook book;
        const Outcome opened = book.open(path);
        EXPECT_EQ(opened.kind(), Outcome::Kind::Failed) << c.what;
        const QString message = opened.message();
        // An empty expectation accepts whatever IsReaderMessage knows, since where the damage is
        // noticed may decide the wording.
        if (c.expected.isEmpty())
            EXPECT_TRUE(IsReaderMessage(message) && !message.isEmpty()) << c.what << ": " << message.toStdString();
        else
            EXPECT_EQ(message, c.expected) << c.what;
        EXPECT_FALSE(book.isOpen()) << c.what;
        EXPECT_TRUE(book.sheetNames().isEmpty()) << c.what;
    }

    // A directory gets the same answer as a path where nothing exists.
    Workbook book;
    EXPECT_EQ(book.open(dir.filePath(QStringLiteral("没有这个文件.xlsx"))).message(), MissingFileText());
    EXPECT_EQ(book.open(dir.path()).message(), MissingFileText());
}

TEST(WorkbookErrors, SheetsThatCannotBeReadGiveTheirMessageWhenRead)
{
    // The first sheet never closes its <t> element, the second has a formatted cell without a
    // value, and the fourth uses column XFE. That is 24*676 + 6*26 + 5 = 16,385, one past the last
    // column, XFD.
    auto parts = Package({{"坏表", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</is></c></row>"},
                          {"空表", "<row r=\"3\"><c r=\"B3\" s=\"0\"/></row>"},
                          {"丢失", ""},
                          {"越界", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"}});
    // Sheet parts are numbered in the order given above, so sheet3.xml belongs to 丢失. The workbook
    // still lists that sheet.
    parts.erase("xl/worksheets/sheet3.xml");
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("坏.xlsx"));
    WriteZip(xlsx, parts);

    Workbook book;
    // Opening succeeds although several sheets are bad: their faults surface in readSheet, so one
    // bad sheet does not block the others.
    ASSERT_TRUE(book.open(xlsx).isOk());
    SheetData sheet;
    const Outcome malformed = book.readSheet(QStringLiteral("坏表"), sheet);
    EXPECT_EQ(malformed.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(malformed.message().startsWith(QStringLiteral("工作簿已损坏"))) << malformed.message().toStdString();
    const Outcome empty = book.readSheet(QStringLiteral("空表"), sheet);
    EXPECT_EQ(empty.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(empty.message(), EmptySheetText(QStringLiteral("空表")));
    EXPECT_TRUE(book.readSheet(QStringLiteral("丢失"), sheet).message().startsWith(QStringLiteral("工作簿已损坏")));
    EXPECT_TRUE(book.readSheet(QStringLiteral("越界"), sheet).message().startsWith(QStringLiteral("工作簿已损坏")));
    const Outcome unknown = book.readSheet(QStringLiteral("Sheet9"), sheet);
    EXPECT_EQ(unknown.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(unknown.message(), NoSuchSheetText(QStringLiteral("Sheet9")));
    // The same SheetData went through five failed reads, none of which may leave rows in it.
    EXPECT_TRUE(sheet.rows.isEmpty());

    // An .xls sheet with nothing in it.
    SheetTable blank;
    blank.title = QStringLiteral("空白");
    blank.captions = {QString()};
    const QString xls = dir.filePath(QStringLiteral("空白.xls"));
    ASSERT_EQ(WriteXls(xls, blank).message(), QString());
    // The book still has the .xlsx open here. A second open must replace it without a close in
    // between.
    ASSERT_TRUE(book.open(xls).isOk());
    EXPECT_EQ(book.readSheet(QStringLiteral("空白"), sheet).message(), EmptySheetText(QStringLiteral("空白")));

    book.close();
    const Outcome closed = book.readSheet(QStringLiteral("空白"), sheet);
    EXPECT_EQ(closed.kind(), Outcome::Kind::Failed);
    EXPECT_FALSE(closed.message().isEmpty());
}

TEST(WorkbookErrors, DamagedBytesAnywhereNeverCrashTheReader)
{
    const QByteArray originals[] = {SampleXls(), SampleXlsx()};
    // The fixed seed makes a failing round repeatable. mt19937 gives the same numbers everywhere,
    // but uniform_int_distribution may differ between standard libraries, and so may the damaged
    // positions.
    std::mt19937 random(20240305);
    QTemporaryDir dir;
    int opened = 0;
    int refused = 0;
    for (const QByteArray& original : originals) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = original;
            // Both bounds are inclusive, hence size - 1. Position 0 is included, so file
            // signatures get damaged as well.
            std::uniform_int_distribution<qsizetype> position(0, bytes.size() - 1);
            // One to eight changes: round 0 makes 1, round 7 makes 8 and round 8 starts again at
            // 1. Light damage tends to get past opening, heavier damage tends to be refused.
            const int changes = 1 + round % 8;
            for (int i = 0; i < changes; ++i)
                bytes[position(random)] = char(random());
            const QString path = dir.filePath(QStringLiteral("damaged%1").arg(round));
            WriteBytes(path, bytes);

            Workbook book;
            // A refusal is a valid result as long as its message is one of the known ones. The
            // rest of the round needs an open book.
            if (const Outcome answer = book.open(path); !answer.isOk()) {
                ++refused;
                EXPECT_TRUE(IsReaderMessage(answer.message())) << answer.message().toStdString();
                continue;
            }
            ++opened;
            for (const QString& name : book.sheetNames()) {
                // A new SheetData for each name, so the width check below sees only what this read
                // produced. Whatever rows there are must be as wide as the headings, however the
                // read ended.
                SheetData sheet;
                const Outcome read = book.readSheet(name, sheet);
                EXPECT_TRUE(read.isOk() || IsReaderMessage(read.message())) << read.message().toStdString();
                for (const auto& row : sheet.rows)
                    EXPECT_EQ(row.size(), sheet.columnNames.size());
            }
        }
    }
    // Both outcomes occur, so both paths were walked.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST(SheetHeadings, RepeatedHeadingsGetTheFirstFreeNumber)
{
    using sheets_detail::AssembleSheet;
    // Puts the headings in row 0 and one value in row 1. Empty headings are left out altogether,
    // as a sheet stores no cell for them.
    const auto names = [](const QStringList& headings) {
        QVector<Workbook::Source::Cell> cells;
        for (int c = 0; c < headings.size(); ++c)
            if (!headings[c].isEmpty())
                cells.append({0, c, headings[c]});
        cells.append({1, 0, QStringLiteral("x")});
        SheetData sheet;
        EXPECT_TRUE(AssembleSheet(QStringLiteral("S"), cells, sheet).isOk());
        return sheet.columnNames;
    };
    // The second 名称 becomes 名称1. The real 名称1 then finds its name taken and gets a 1 of its own,
    // 名称11. The empty heading is named after its column, F4. For the last 名称 the number 1 is in
    // use, so it gets 2.
    EXPECT_EQ(names({"名称", "名称", "名称1", "", "名称"}), QStringList({"名称", "名称1", "名称11", "F4", "名称2"}));
    // A1 is a heading in its own right here, so the repeats of A start at 2.
    EXPECT_EQ(names({"A", "A1", "A", "A"}), QStringList({"A", "A1", "A2", "A3"}));

    // A sheet whose 16,384 headings are all the same reads in one pass.
    const QStringList same(16384, QStringLiteral("编号"));
    // Trying the numbers from 1 again for every repeat would take about 134 million attempts for
    // this row.
    const QStringList read = names(same);
    ASSERT_EQ(read.size(), 16384);
    // The first heading keeps its name and the one at index k gets the number k, so the last gets
    // 16383.
    EXPECT_EQ(read.last(), QStringLiteral("编号16383"));
    EXPECT_EQ(QSet<QString>(read.begin(), read.end()).size(), 16384);
}

TEST(SheetHeadings, ASheetWithOneCellFarDownAndFarRightIsRefusedNotFilled)
{
    using sheets_detail::AssembleSheet;
    // A1 and ALL19999: 19,998 records of 1,000 columns.
    const QVector<Workbook::Source::Cell> cells{{0, 0, QStringLiteral("名称")}, {19998, 999, QStringLiteral("x")}};
    SheetData sheet;
    // Rows are filled to full width, so these two cells would call for 19,998 * 1,000 = 19,998,000
    // values. The refusal has to come before the rows are built, hence the check that none are
    // left in `sheet`.
    const Outcome assembled = AssembleSheet(QStringLiteral("S"), cells, sheet);
    EXPECT_EQ(assembled.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(assembled.message(), TooLargeText());
    EXPECT_TRUE(sheet.rows.isEmpty());
}
