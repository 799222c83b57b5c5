#pragma once
// Pieces the export writers share (not for use outside src/core/sheets).

#include "core/common/outcome.h"
#include "core/sheets/sheet_table.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace sheets_detail {

// "导出失败！无法写入文件：<path>（<reason>）".
QString WriteFailedText(const QString& path, const QString& reason);


// Empty, or the message for a table the format cannot take: no columns, more
// columns than `maxColumns`.
QString CheckTableShape(const SheetTable& table, int maxColumns, const QString& formatName);

// The kind of column c (text when the table gives none).
inline SheetColumnKind KindAt(const SheetTable& table, int c)
{
    return c < table.kinds.size() ? table.kinds[c] : SheetColumnKind::text();
}

// The cell of row r, column c read by its column's kind.
inline SheetCell CellAt(const SheetTable& table, int r, int c)
{
    const auto& row = table.rows[r];
    return c < row.size() ? ResolveSheetCell(KindAt(table, c), row[c]) : SheetCell{};
}

// The text without the characters XML 1.0 cannot hold (control characters
// other than tab, line feed and carriage return; unpaired surrogates; U+FFFE,
// U+FFFF).
QString XmlSafeText(const QString& text);

// At most `limit` UTF-16 units, never cutting a surrogate pair in two.
QString CutText(const QString& text, int limit);

// How many sheets rows need when a sheet holds `rowsPerSheet` rows besides
// its row of captions (at least one).
inline int SheetPartCount(qsizetype rows, qsizetype rowsPerSheet)
{
    return rows == 0 ? 1 : int((rows + rowsPerSheet - 1) / rowsPerSheet);
}

// A file written through QSaveFile with a write buffer: nothing reaches the
// target name unless finish() succeeds.
class BufferedSaveFile {
public:
    explicit BufferedSaveFile(const QString& path);
    // Empty or the failure message.
    QString open();
    void write(const QByteArray& bytes);
    void write(const QString& text) { write(text.toUtf8()); }
    void write(const char* text) { write(QByteArray(text)); }
    // Flushes and renames over the target; empty or the failure message.
    QString finish();

private:
    void flush();
    QString path_;
    QSaveFile file_;
    QByteArray buffer_;
    bool failed_ = false;
};

} // namespace sheets_detail
