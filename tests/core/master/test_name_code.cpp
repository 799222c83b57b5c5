#include "core/master/name_code.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <QString>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace {

// The character at a GB2312 zone-position number (zone * 100 + position),
// read through the code page 936 converter; empty when the code page has
// nothing there.
QString CharAt(int zonePosition) {
    const char bytes[2] = {static_cast<char>(0xA0 + zonePosition / 100), static_cast<char>(0xA0 + zonePosition % 100)};
    UErrorCode error = U_ZERO_ERROR;
    UConverter* gbk = ucnv_open("windows-936", &error);
    if (U_FAILURE(error)) return {};
    UChar text[4] = {};
    const int32_t length = ucnv_toUChars(gbk, text, 4, bytes, 2, &error);
    ucnv_close(gbk);
    if (U_FAILURE(error) || length != 1 || text[0] == 0xFFFD || text[0] == 0x1A) return {};
    return QString(reinterpret_cast<const QChar*>(text), 1);
}

QString Repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct Case {
    const char* name;  // UTF-8
    const char* code;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " -> " << c.code; }

class NameCodeOf : public ::testing::TestWithParam<Case> {};

TEST_P(NameCodeOf, GivesTheInitials) {
    const Case& c = GetParam();
    EXPECT_EQ(NameCode(QString::fromUtf8(c.name)).toUtf8().toStdString(), std::string(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameCodeOf,
    ::testing::Values(
        // Level-1 characters by the range of their reading.
        Case{"北京", "BJ"}, Case{"张三", "ZS"},
        Case{"中国银行", "ZGYX"},  // 行 is filed under xing
        Case{"啊", "A"}, Case{"座", "Z"},
        // ASCII is copied with its case.
        Case{"Abc xyZ 0123 -_+", "Abc xyZ 0123 -_+"},
        Case{"A座101室", "AZ101S"},
        // Level-2 characters through the table.
        Case{"啻", "C"}, Case{"晖", "H"}, Case{"齄", "Z"}, Case{"兀", "W"},
        Case{"嗖喑啻嗟喽", "SYCJL"},
        Case{"丨", "["},  // a stroke without a reading of its own
        Case{"鬲孬噩", "GNE"},
        // Copied unchanged: full-width signs, letters and digits, symbols.
        Case{"，", "，"}, Case{"Ａ", "Ａ"}, Case{"１２", "１２"}, Case{"【℃】", "【℃】"},
        Case{"王五，Ａ座", "WW，ＡZ"},
        // GBK characters outside GB2312 (lead byte below 0xA0) are copied.
        Case{"堃們", "堃們"},
        // GBK extension characters in level-1 and level-2 rows have a second
        // byte below 0xA0; taken modulo 256 it lands in the ranges:
        // 癅 B0 40 -> Q 1760 (B), 畃 AE 70 -> Q 1608 (A), even from zone 14.
        Case{"癅", "B"}, Case{"畃", "A"},
        // Not in the code page: "?", as the conversion writes it.
        Case{"😀x", "?x"}, Case{"\xE3\x83\xBB", "?"},  // U+30FB
        // The euro sign is the single byte 0x80: it pairs with the byte after it.
        // 80 B1 B1 (€北): 80 B1 is copied, the last B1 pairs with the
        // terminator (Q 1796, B), and 80 B1 42 reads back as €盉.
        Case{"€", "€"}, Case{"€A", "€A"}, Case{"€北", "€盉"},
        Case{"", ""}));

TEST(NameCode, GbkExtensionInALevel2RowUsesTheTableAtItsModuloPosition) {
    // 讇 is D7 80: zone 55, (0x80 - 0xA0) mod 256 = 224, so Q = 5724 is past
    // level 1 and P = 55 * 94 + 224 - 5265 = 129.
    EXPECT_EQ(NameCode(QString::fromUtf8("讇")), QString(QChar(NameCodeLevel2Table()[129])));
}

TEST(NameCode, Level1BoundariesGiveTheLetterOfTheirRange) {
    // First and last character of every letter's range in level 1.
    struct Boundary {
        const char* first;
        const char* lastOfPrevious;
        char letter;
        char previousLetter;
    };
    const Boundary boundaries[] = {
        {"芭", "澳", 'B', 'A'}, {"擦", "怖", 'C', 'B'}, {"搭", "错", 'D', 'C'}, {"蛾", "堕", 'E', 'D'},
        {"发", "贰", 'F', 'E'}, {"噶", "咐", 'G', 'F'}, {"哈", "过", 'H', 'G'}, {"击", "祸", 'J', 'H'},
        {"喀", "骏", 'K', 'J'}, {"垃", "阔", 'L', 'K'}, {"妈", "络", 'M', 'L'}, {"拿", "穆", 'N', 'M'},
        {"哦", "诺", 'O', 'N'}, {"啪", "沤", 'P', 'O'}, {"期", "瀑", 'Q', 'P'}, {"然", "群", 'R', 'Q'},
        {"撒", "弱", 'S', 'R'}, {"塌", "所", 'T', 'S'}, {"挖", "唾", 'W', 'T'}, {"昔", "误", 'X', 'W'},
        {"压", "迅", 'Y', 'X'}, {"匝", "孕", 'Z', 'Y'},
    };
    for (const Boundary& b : boundaries) {
        EXPECT_EQ(NameCode(QString::fromUtf8(b.first)), QString(QChar(b.letter))) << b.first;
        EXPECT_EQ(NameCode(QString::fromUtf8(b.lastOfPrevious)), QString(QChar(b.previousLetter)))
            << b.lastOfPrevious;
    }
    EXPECT_EQ(CharAt(1601), QString::fromUtf8("啊"));
    EXPECT_EQ(NameCode(CharAt(1601)), "A");
}

TEST(NameCode, EveryLevel1CharacterFrom5249To5589GivesZ) {
    int checked = 0;
    for (int zone = 52; zone <= 55; ++zone) {
        for (int position = 1; position <= 94; ++position) {
            const int q = zone * 100 + position;
            if (q < 5249 || q > 5589) continue;
            const QString character = CharAt(q);
            ASSERT_FALSE(character.isEmpty()) << q;
            EXPECT_EQ(NameCode(character), "Z") << q;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 46 + 94 + 94 + 89);
}

TEST(NameCode, EveryLevel2CharacterGivesItsTableEntry) {
    const std::string_view table = NameCodeLevel2Table();
    ASSERT_EQ(table.size(), 3008u);
    for (int p = 0; p < 3008; ++p) {
        const int q = (56 + p / 94) * 100 + 1 + p % 94;
        const QString character = CharAt(q);
        ASSERT_FALSE(character.isEmpty()) << q;
        EXPECT_EQ(NameCode(character), QString(QChar(table[static_cast<std::size_t>(p)]))) << q;
    }
}

TEST(NameCodeLevel2Table, HoldsTheKnownEntries) {
    const std::string_view table = NameCodeLevel2Table();
    ASSERT_EQ(table.size(), 3008u);
    EXPECT_EQ(table.substr(0, 20), "CJWGNSPGCGNE[Y[BTYYZ");
    EXPECT_EQ(table[2], 'W');    // 兀 D8A3
    EXPECT_EQ(table[12], '[');   // 丨 D8AD
    EXPECT_EQ(table.substr(769, 5), "SYCJL");  // 嗖喑啻嗟喽
    EXPECT_EQ(table[3007], 'Z');  // 齄 F7FE
}

TEST(NameCodeLevel2Table, HoldsOnlyInitialsAndNoReadingMarks) {
    const std::string_view table = NameCodeLevel2Table();
    for (const char c : table) {
        EXPECT_TRUE(c == '[' || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'U' && c != 'V')) << c;
    }
    // The radical and stroke forms (丨 丿 丶 亻 氵 ...) without a reading of
    // their own; the generator writes the same count into the table's header.
    EXPECT_EQ(std::count(table.begin(), table.end(), '['), 44);
}

TEST(NameCode, CodeIsCutAt255Bytes) {
    EXPECT_EQ(NameCode(Repeated("x", 300)), Repeated("x", 255));
    EXPECT_EQ(NameCode(Repeated(QString::fromUtf8("北"), 300)), Repeated("B", 255));
    // Two-byte signs: 127 fit in 254 bytes, the 128th would not fit whole.
    EXPECT_EQ(NameCode(Repeated(QString::fromUtf8("，"), 200)), Repeated(QString::fromUtf8("，"), 127));
    EXPECT_EQ(NameCode(Repeated("x", 254) + QString::fromUtf8("，") + "y"), Repeated("x", 254));
}

TEST(NameCode, NulEndsTheName) {
    const QString name = QString::fromUtf8("北京") + QChar(0) + QString::fromUtf8("上海");
    EXPECT_EQ(NameCode(name), "BJ");
}

// A NUL after a character sends the name through the code page conversion
// instead of the per-character lookup; both must agree on every character.
TEST(NameCode, LookupAgreesWithTheCodePageConversionForEveryCharacter) {
    for (std::uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0x20AC) continue;
        const QString character(QChar(static_cast<char16_t>(unit)));
        ASSERT_EQ(NameCode(character + QChar(0)), NameCode(character)) << std::hex << unit;
    }
}

TEST(NameCode, GivesTheSameCodesFromSeveralThreads) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QString::fromUtf8("中国银行"), "ZGYX"},
        {QString::fromUtf8("A座101室"), "AZ101S"},
        {QString::fromUtf8("啻晖齄"), "CHZ"},
        {QString::fromUtf8("€A"), QString::fromUtf8("€A")},
    };
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cases, &failures, t] {
            for (int i = 0; i < 2000; ++i) {
                for (const auto& [name, code] : cases) {
                    if (NameCode(name) != code) ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
