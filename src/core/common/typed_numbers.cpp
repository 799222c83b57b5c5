/*
 * Folds full-width characters to ASCII one for one in a copy, leaving the caller's text unchanged.
 */
#include "core/common/typed_numbers.h"

QString FoldTypedNumber(const QString& text)
{
    // U+FF01..U+FF5E are the full-width forms of ASCII '!'..'~'.
    constexpr char16_t kFullWidthFirst = u'\uFF01';
    constexpr char16_t kFullWidthLast = u'\uFF5E';
    // 0xFF01 - 0x21 is 0xFEE0, so ５ (0xFF15) becomes 0x35, the ASCII '5'.
    constexpr char16_t kFullWidthOffset = kFullWidthFirst - u'!';
    QString folded = text;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        if (u >= kFullWidthFirst && u <= kFullWidthLast)
            c = QChar(char16_t(u - kFullWidthOffset));
        else if (u == u'\u3002') // 。
            c = QLatin1Char('.');
        else if (u == u'\u3000')
            c = QLatin1Char(' ');
    }
    return folded;
}
