#pragma once
// What each fuzz target does with one input. The libFuzzer targets call these
// (fuzz_target.cpp), and so does the replay test that runs every stored
// corpus and crash input in the ordinary build.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzz {

// The template file reader: any bytes as an .fr3 file.
void Template(const QByteArray& input);
// The report expression parser and evaluator: the input as the text of a
// text object, evaluated over a receipt with three lines.
void Expression(const QByteArray& input);
// The translator from the Access dialect to SQLite, and preparing the result.
void JetSql(const QByteArray& input);
// The .xls reader (through its compound-file reader): the input as a file.
void Xls(const QByteArray& input);
// The compound-file reader on its own: the directory and every stream.
void CompoundFile(const QByteArray& input);
// The .xlsx reader: the input holds the XML parts of a workbook separated by
// kPartSeparator (content types, workbook, its relations, shared strings,
// styles, sheet 1); a valid zip is built around them, so the mutations reach the
// XML rather than stopping at the zip's checksums.
void XlsxParts(const QByteArray& input);
inline constexpr char kPartSeparator[] = "\n=====\n";
// The initials of a name and the amount in Chinese capitals: the input as
// text, and its first eight bytes as a number.
void Amounts(const QByteArray& input);

// The names of the targets, as the corpus folders are named.
QStringList TargetNames();
// Runs the named target on one input; false for an unknown name.
bool RunTarget(const QString& name, const QByteArray& input);

} // namespace fuzz
