#pragma once
#include <QString>

// A number as a Chinese input method may type it: in its full-width mode the
// digits, signs and brackets come as full-width forms (１２．５, －３, （２＋１）＊３),
// and in Chinese mode the point after a word's first digit often comes as the
// ideographic full stop (3。5). These read as their ASCII forms ("12.5",
// "-3", "(2+1)*3", "3.5"), the ideographic space as a space; everything else
// stays. Each character becomes one character, so cursor positions keep.
QString FoldTypedNumber(const QString& text);
