#include "core/master/name_code.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/ucnv.h>

namespace {

// Level 1 of GB2312 (zones 16-55) is filed by reading: the first character
// whose reading starts with kLetters[i] has the zone-position number
// kBoundaries[i]. No Mandarin syllable starts with I, U or V.
constexpr char kLetters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
constexpr std::array<int, 23> kBoundaries = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594,
                                             2787, 3106, 3212, 3472, 3635, 3722, 3730, 3858,
                                             4027, 4086, 4390, 4558, 4684, 4925, 5249};
constexpr int kLevel1First = 1601;   // B0A1, the first level-1 character
constexpr int kLevel1End = 5590;     // zone 55 holds 89 characters: 5501..5589
constexpr int kLevel2Offset = 5265;  // (0xD8 - 0xA0) * 94 + (0xA1 - 0xA0)
constexpr int kLevel2Size = 3008;    // 32 zones of 94 positions

// The code is built in a buffer of 256 bytes, one of them the terminator.
constexpr std::size_t kMaxCodeBytes = 255;

const char* const kCodePage = "windows-936";

// The letter the byte rule gives for the pair (hi, lo), or 0 when the pair is
// copied as it is.
char PairInitial(std::uint8_t hi, std::uint8_t lo, std::string_view level2) {
    const int zone = (hi - 0xA0) & 0xFF;
    const int position = (lo - 0xA0) & 0xFF;
    const int q = zone * 100 + position;
    if (q >= kLevel1First && q < kLevel1End) {
        for (int i = static_cast<int>(kBoundaries.size()) - 1; i >= 0; --i) {
            if (q >= kBoundaries[i]) return kLetters[i];
        }
    }
    const int p = zone * 94 + position - kLevel2Offset;
    if (p >= 0 && p < kLevel2Size) return level2[static_cast<std::size_t>(p)];
    return 0;
}

// The byte rule over a whole GBK string (no NUL inside). A pair reads the
// byte after it even when that is the terminator; a copied pair whose second
// byte is the terminator copies only its first byte.
std::string CodeBytes(std::string_view bytes) {
    const std::string_view level2 = NameCodeLevel2Table();
    std::string code;
    code.reserve(std::min<std::size_t>(bytes.size(), kMaxCodeBytes));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto hi = static_cast<std::uint8_t>(bytes[i]);
        if (hi <= 0x7F) {
            if (code.size() + 1 > kMaxCodeBytes) break;
            code.push_back(static_cast<char>(hi));
            i += 1;
            continue;
        }
        const auto lo = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : std::uint8_t{0};
        if (const char letter = PairInitial(hi, lo, level2)) {
            if (code.size() + 1 > kMaxCodeBytes) break;
            code.push_back(letter);
        } else {
            const std::size_t length = lo == 0 ? 1 : 2;
            if (code.size() + length > kMaxCodeBytes) break;
            code.append(bytes.substr(i, length));
        }
        i += 2;  // a pair always takes two bytes
    }
    return code;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A GBK converter that writes "?" for characters it cannot encode.
Converter OpenGbk() {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(kCodePage, &error));
    if (U_FAILURE(error)) return nullptr;
    ucnv_setSubstChars(converter.get(), "?", 1, &error);
    return converter;
}

// The general path: real GBK conversion both ways around the byte rule. Used
// for names whose bytes do not fall into whole characters one by one (a NUL,
// the euro sign 0x80 that can pair with the next character's byte, surrogates).
QString CodeThroughBytes(const QString& name) {
    Converter gbk = OpenGbk();
    if (!gbk) return name;

    UErrorCode error = U_ZERO_ERROR;
    // Every UTF-16 unit gives at most two bytes (a surrogate pair gives one "?").
    std::string bytes(static_cast<std::size_t>(name.size()) * 2 + 1, '\0');
    const int32_t byteCount =
        ucnv_fromUChars(gbk.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                        reinterpret_cast<const UChar*>(name.utf16()), static_cast<int32_t>(name.size()), &error);
    if (U_FAILURE(error)) return name;
    bytes.resize(static_cast<std::size_t>(byteCount));
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);

    const std::string code = CodeBytes(bytes);
    if (code.empty()) return {};

    std::vector<UChar> text(code.size() + 1);
    error = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(gbk.get(), text.data(), static_cast<int32_t>(text.size()), code.data(),
                                         static_cast<int32_t>(code.size()), &error);
    if (U_FAILURE(error)) return {};
    return QString(reinterpret_cast<const QChar*>(text.data()), length);
}

// What one UTF-16 unit contributes to the code when its GBK bytes stand on
// their own (ASCII 0x01..0x7F or a whole double-byte character): the output
// character and the number of code bytes it takes.
struct UnitCode {
    char16_t out = 0;
    std::uint8_t bytes = 0;  // 1 or 2; 0 = take the general path
};

// For each BMP unit the result of the byte rule on its GBK bytes, worked out
// once with the same converter and rule the general path uses, so the fast
// path agrees with it exactly.
class UnitTable {
public:
    UnitTable() {
        Converter gbk = OpenGbk();
        const std::string_view level2 = NameCodeLevel2Table();
        for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            UnitCode& entry = units_[unit];
            if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // general path
            if (!gbk) {
                // No converter: ASCII is copied, everything else kept.
                entry = {static_cast<char16_t>(unit), static_cast<std::uint8_t>(unit != 0 && unit < 0x80 ? 1 : 2)};
                if (unit == 0) entry.bytes = 0;
                continue;
            }
            const UChar source = static_cast<UChar>(unit);
            char encoded[4] = {};
            UErrorCode error = U_ZERO_ERROR;
            ucnv_resetFromUnicode(gbk.get());
            const int32_t count = ucnv_fromUChars(gbk.get(), encoded, sizeof encoded, &source, 1, &error);
            if (U_FAILURE(error)) continue;
            const auto hi = static_cast<std::uint8_t>(encoded[0]);
            if (count == 1) {
                if (hi >= 0x01 && hi <= 0x7F) entry = {static_cast<char16_t>(hi), 1};
                continue;  // NUL and the lone non-ASCII byte 0x80: general path
            }
            if (count != 2 || hi <= 0x7F) continue;
            const auto lo = static_cast<std::uint8_t>(encoded[1]);
            if (const char letter = PairInitial(hi, lo, level2)) {
                entry = {static_cast<char16_t>(static_cast<unsigned char>(letter)), 1};
                continue;
            }
            // Copied: the character the pair reads back as (for the few
            // one-way mappings of the code page that is not `unit` itself).
            UChar decoded[4] = {};
            error = U_ZERO_ERROR;
            ucnv_resetToUnicode(gbk.get());
            const int32_t decodedCount = ucnv_toUChars(gbk.get(), decoded, 4, encoded, 2, &error);
            if (U_SUCCESS(error) && decodedCount == 1) entry = {decoded[0], 2};
        }
    }

    const UnitCode& operator[](char16_t unit) const { return units_[unit]; }

private:
    std::array<UnitCode, 0x10000> units_{};
};

const UnitTable& Units() {
    static const UnitTable table;  // built once, thread-safe
    return table;
}

}  // namespace

QString NameCode(const QString& name) {
    if (name.isEmpty()) return {};
    const UnitTable& units = Units();
    QString code(name.size(), Qt::Uninitialized);
    QChar* out = code.data();
    qsizetype length = 0;
    std::size_t bytes = 0;
    for (const QChar c : name) {
        const UnitCode& entry = units[c.unicode()];
        if (entry.bytes == 0) return CodeThroughBytes(name);
        if (bytes + entry.bytes > kMaxCodeBytes) break;
        bytes += entry.bytes;
        out[length++] = QChar(entry.out);
    }
    code.truncate(length);
    return code;
}
