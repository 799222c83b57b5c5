/*
 * Follows a raw value on its way into a sheet: ResolveSheetCell picks a cell type from the column
 * kind and the value, and SheetCellText turns that cell into the text shown. Around this the tests
 * fix the conversion between moments and serial day numbers, the reading of date texts, the
 * building of a SheetTable from a query result, and the rules for sheet names and column widths. A
 * recurring rule is that a value which does not fit its column is kept as text instead of being
 * dropped or altered.
 */
#include "core/sheets/sheet_table.h"

#include "sheet_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Type = SheetCell::Type;

// type is what the value must resolve to, which can differ from the column's kind: 约10 in a number
// column becomes Text.
struct CellCase {
    const char* what;
    SheetColumnKind kind;
    QVariant value;
    Type type;
    const char* text; // as the text formats show it
};

} // namespace

TEST(SheetCells, AreReadByTheirColumnKind)
{
    // Null, an empty text and binary data all give Empty. With two decimals, -2.675 is a hard
    // case: the nearest double lies slightly closer to zero than the written number, so plain
    // formatting would give -2.67, while -2.68 is wanted. Dates before 1900-01-01, which is serial
    // 1, stay text, as does a day that does not exist, such as 2024-02-30.
    const CellCase cases[] = {
        {"code stays text", SheetColumnKind::text(), QStringLiteral("0012"), Type::Text, "0012"},
        {"number in a text column", SheetColumnKind::text(), 2.5, Type::Text, "2.5"},
        {"empty text", SheetColumnKind::text(), QString(), Type::Empty, ""},
        {"null", SheetColumnKind::number(2), QVariant(), Type::Empty, ""},
        {"picture", SheetColumnKind::text(), QByteArray("\x89PNG"), Type::Empty, ""},
        {"fixed decimals", SheetColumnKind::number(2), 12.5, Type::Number, "12.50"},
        {"no fixed decimals", SheetColumnKind::number(), 12.5, Type::Number, "12.5"},
        {"whole number", SheetColumnKind::number(), 3, Type::Number, "3"},
        {"numeric text", SheetColumnKind::number(0), QStringLiteral(" 42 "), Type::Number, "42"},
        {"negative zero", SheetColumnKind::number(), -0.0, Type::Number, "0"},
        {"halves away from zero", SheetColumnKind::number(2), -2.675, Type::Number, "-2.68"},
        {"text in a number column", SheetColumnKind::number(), QStringLiteral("约10"), Type::Text, "约10"},
        {"date text", SheetColumnKind::date(), QStringLiteral("2024-02-29"), Type::Date, "2024-02-29"},
        {"date of a moment", SheetColumnKind::date(), QDateTime(QDate(2024, 2, 29), QTime(13, 5)), Type::Date,
         "2024-02-29"},
        {"slashed date", SheetColumnKind::date(), QStringLiteral("2024/3/5"), Type::Date, "2024-03-05"},
        {"date-time text", SheetColumnKind::dateTime(), QStringLiteral("2024-02-29 13:05:09"), Type::DateTime,
         "2024-02-29 13:05:09"},
        {"date as date-time", SheetColumnKind::dateTime(), QDate(2024, 1, 1), Type::DateTime,
         "2024-01-01 00:00:00"},
        {"before the first serial day", SheetColumnKind::date(), QStringLiteral("1899-12-31"), Type::Text,
         "1899-12-31"},
        {"no such day", SheetColumnKind::date(), QStringLiteral("2024-02-30"), Type::Text, "2024-02-30"},
        {"flag true", SheetColumnKind::boolean(), true, Type::Boolean, "是"},
        {"flag from number", SheetColumnKind::boolean(), 0, Type::Boolean, "否"},
        {"flag from text", SheetColumnKind::boolean(), QStringLiteral("是"), Type::Boolean, "是"},
        {"flag from word", SheetColumnKind::boolean(), QStringLiteral("False"), Type::Boolean, "否"},
        {"not a flag", SheetColumnKind::boolean(), QStringLiteral("也许"), Type::Text, "也许"},
    };
    for (const CellCase& c : cases) {
        // The kind is needed a second time for the text, since the number of decimals comes from
        // it: 12.5 shows as 12.50 for number(2) and as 12.5 for number().
        const SheetCell cell = ResolveSheetCell(c.kind, c.value);
        EXPECT_EQ(cell.type, c.type) << c.what;
        EXPECT_EQ(SheetCellText(c.kind, cell), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(SheetCells, DatesBecomeSpreadsheetSerialNumbersAndBack)
{
    struct Case {
        QDateTime moment;
        double serial;
    };
    // Day numbers as spreadsheet programs count them (1900-02-29 is day 60).
    const Case cases[] = {
        {QDateTime(QDate(1900, 3, 1), QTime(0, 0)), 61},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 45292},
        {QDateTime(QDate(2024, 1, 1), QTime(12, 0)), 45292.5},
        {QDateTime(QDate(1999, 12, 31), QTime(18, 0)), 36525.75},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SerialFromDateTime(c.moment), c.serial) << c.moment.toString().toStdString();
        EXPECT_EQ(DateTimeFromSerial(c.serial), c.moment) << c.serial;
    }
    // Serials up to 59 lie before the extra day and must not be shifted by it: January has 31 days
    // and February 28, so 59 is 28 February.
    EXPECT_EQ(DateTimeFromSerial(1).date(), QDate(1900, 1, 1));
    EXPECT_EQ(DateTimeFromSerial(59).date(), QDate(1900, 2, 28));
    // With true as second argument, day 0 is 1904-01-01, the base of workbooks that use the 1904
    // date system.
    EXPECT_EQ(DateTimeFromSerial(0, true).date(), QDate(1904, 1, 1));
    // 13:05:09 survives the trip through a fraction of a day.
    const QDateTime afternoon(QDate(2024, 2, 29), QTime(13, 5, 9));
    // 13:05:09 is second 47109 of 86400, a fraction that a double cannot hold exactly, so the way
    // back has to round to the second.
    EXPECT_EQ(DateTimeFromSerial(SerialFromDateTime(afternoon)), afternoon);
    // Negative and NaN serials have no date and must give an invalid QDateTime.
    EXPECT_FALSE(DateTimeFromSerial(-1).isValid());
    EXPECT_FALSE(DateTimeFromSerial(std::nan("")).isValid());
}

TEST(SheetCells, DateTextsAreReadStrictly)
{
    // Outer spaces, single-digit months and days, and a T before the time are accepted, and a
    // fraction of a second is cut off. Refused texts expect an invalid QDateTime: hour 25, mixed
    // separators, no separators, or an hour without minutes.
    const std::pair<const char*, QDateTime> cases[] = {
        {"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2024-02-29 08:30", QDateTime(QDate(2024, 2, 29), QTime(8, 30))},
        {"2024-02-29T08:30:15", QDateTime(QDate(2024, 2, 29), QTime(8, 30, 15))},
        {"2024-02-29 08:30:15.250", QDateTime(QDate(2024, 2, 29), QTime(8, 30, 15))},
        {" 2024/2/9 ", QDateTime(QDate(2024, 2, 9), QTime(0, 0))},
        {"2024-02-29 25:00", QDateTime()},
        {"2024-02/29", QDateTime()},
        {"20240229", QDateTime()},
        {"2024-02-29 08", QDateTime()},
        {"明天", QDateTime()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseSheetDateTime(QString::fromUtf8(text)), expected) << text;
}

TEST(SheetTableFromRowSet, TakesTheNamedColumnsInOrderWithKindsFromTheirTypes)
{
    // startdate and updatetime have the same column type and differ only in their values. The
    // first row of updatetime is at midnight, so the 09:15:00 in the second row is what shows that
    // the column holds times.
    RowSet rs;
    rs.assign({{"goodsid", ColumnType::Integer},
               {"name", ColumnType::Text},
               {"price", ColumnType::Float},
               {"startdate", ColumnType::DateTime},
               {"updatetime", ColumnType::DateTime}},
              {{1, QStringLiteral("钢笔"), 2.5, QStringLiteral("2024-01-02"), QStringLiteral("2024-01-02 00:00:00")},
               {2, QStringLiteral("铅笔"), 0.8, QStringLiteral("2024-01-03"), QStringLiteral("2024-01-03 09:15:00")},
               {3, QStringLiteral("橡皮"), QVariant(), QVariant(), QVariant()}});

    // Names are matched without regard to case, so NAME finds name. A column that is not in the
    // row set is left out together with its caption: six are asked for and five come back, in the
    // order of the request.
    const SheetTable all = SheetTableFromRowSet(rs, {{"NAME", QStringLiteral("产品名称")},
                                                     {"missing", QStringLiteral("不存在")},
                                                     {"price", QStringLiteral("单价")},
                                                     {"goodsid", QStringLiteral("编号")},
                                                     {"startdate", QStringLiteral("建档日期")},
                                                     {"updatetime", QStringLiteral("更新时间")}});
    EXPECT_EQ(all.captions, (QStringList{QStringLiteral("产品名称"), QStringLiteral("单价"), QStringLiteral("编号"),
                                         QStringLiteral("建档日期"), QStringLiteral("更新时间")}));
    // An Integer column gets zero fixed decimals and a Float column none fixed. startdate has no
    // time in its values and becomes a date, while updatetime becomes a date-time.
    EXPECT_EQ(all.kinds, (QVector<SheetColumnKind>{SheetColumnKind::text(), SheetColumnKind::number(),
                                                   SheetColumnKind::number(0), SheetColumnKind::date(),
                                                   SheetColumnKind::dateTime()}));
    ASSERT_EQ(all.rows.size(), 3);
    EXPECT_EQ(all.rows[1], (QVector<QVariant>{QStringLiteral("铅笔"), 0.8, 2, QStringLiteral("2024-01-03"),
                                              QStringLiteral("2024-01-03 09:15:00")}));

    // The last argument picks rows by index and sets their order: row 2 comes first, then row 0,
    // and 7 is skipped because there are just three rows.
    const SheetTable picked = SheetTableFromRowSet(rs, {{"name", QStringLiteral("名称")}}, {2, 0, 7});
    ASSERT_EQ(picked.rows.size(), 2);
    EXPECT_EQ(picked.rows[0][0].toString(), QStringLiteral("橡皮"));
    EXPECT_EQ(picked.rows[1][0].toString(), QStringLiteral("钢笔"));
}

TEST(SheetNames, KeepOnlyWhatASheetNameMayHold)
{
    const std::pair<const char*, const char*> cases[] = {
        {"产品目录", "产品目录"},
        {"单据[1]: 2024/3*?\\", "单据1 20243"},
        {"'引号'", "引号"},
        {"", "Sheet1"},
        {"[]", "Sheet1"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(SheetNameForTitle(QString::fromUtf8(title)), QString::fromUtf8(name)) << title;

    const QStringList parts = SheetNamesForParts(QString(40, u'表'), 3);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QString(31, u'表'));
    // The part number has to fit within the 31 characters too, so the title is cut to 28 to make
    // room for the three of "(3)".
    EXPECT_EQ(parts[2], QString(28, u'表') + QStringLiteral("(3)"));
}

TEST(SheetColumnWidths, CountWideCharactersTwiceWithinLimits)
{
    // Two narrow letters count 1 each and two wide characters 2 each: 2 + 4 = 6.
    EXPECT_EQ(SheetTextWidth(QStringLiteral("ab产品")), 6);
    SheetTable t;
    t.captions = {QStringLiteral("编号"), QStringLiteral("说明")};
    t.kinds = {SheetColumnKind::text(), SheetColumnKind::text()};
    t.rows = {{QStringLiteral("1"), QString(100, u'长')}};
    // The first column needs 4 for its caption and 1 for its cell, yet gets 6. The second would
    // need 200 for its hundred wide characters and is held at 60.
    EXPECT_EQ(SheetColumnWidths(t), (QVector<int>{6, 60}));
}
