// Excel 2007 workbooks through libxlsxwriter, in its constant-memory mode: rows
// go to temporary files as they are written, strings inline, so memory does
// not grow with the table.

#include "core/sheets/export_support.h"
#include "core/sheets/sheet_export.h"
#include "core/common/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <filesystem>
#include <map>
#include <system_error>

using namespace sheets_detail;

namespace {

// Writes a SheetTable as an .xlsx file through a temporary file beside the target. WriteXlsx
// checks the table and the path, XlsxBook owns the library's workbook, WriteBook fills it, and
// ReplaceFile moves the finished file over the target. Between these steps an empty reason string
// means success, and the first text set in it stops the work. The target is replaced only after
// the workbook was closed without error.
constexpr int kXlsxMaxColumns = 16384;
constexpr qsizetype kXlsxRowsPerSheet = 1048576 - 1; // besides the captions
// libxlsxwriter answers a longer string with an error, which would end the whole export, so texts
// are cut to this length before they are written.
constexpr int kXlsxMaxTextLength = 32767;

QString LibraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Renames source over target, replacing a file of that name; sets reason on failure.
void ReplaceFile(const QString& source, const QString& target, QString* reason)
{
    // On Windows the path is built from wide characters, because a narrow string would be read in
    // the system's code page and lose Chinese names. Elsewhere the encoded bytes are the file name
    // itself.
    auto native = [](const QString& path) {
#ifdef Q_OS_WIN
        return std::filesystem::path(path.toStdWString());
#else
        return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
    };
    std::error_code ec;
    // The error_code form reports a failure instead of throwing. Source and target lie in the same
    // folder, so the rename never has to cross volumes. reason is left untouched on success, and
    // the caller relies on that.
    std::filesystem::rename(native(source), native(target), ec);
    if (ec)
        *reason = QString::fromLocal8Bit(ec.message().c_str());
}

// Sole owner of one library workbook, so it must not be copied. The book ends in one of two ways:
// close() writes the file, or the destructor discards it. get() is null when the library could not
// create the book, and must be tested before use.
class XlsxBook {
public:
    XlsxBook(const QString& path, const QByteArray& tempDir)
        : tempDir_(tempDir)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The option is a plain char pointer, so it points into the member, which lives as long as
        // the book.
        options.tmpdir = tempDir_.data();
        book_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    }
    ~XlsxBook()
    {
        if (book_)
            lxw_workbook_free(book_); // after a failure: nothing more is written
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close()
    {
        lxw_workbook* book = book_;
        // workbook_close frees the book whether it succeeds or not. Clearing the member first
        // keeps the destructor from freeing it again.
        book_ = nullptr;
        return workbook_close(book);
    }

private:
    QByteArray tempDir_;
    lxw_workbook* book_ = nullptr;
};

// Returns an empty string on success, otherwise the reason. The formats belong to the book and are
// freed with it.
QString WriteBook(lxw_workbook* book, const SheetTable& table)
{
    const int columns = int(table.captions.size());
    lxw_format* caption = workbook_add_format(book);
    format_set_bold(caption);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    // Columns with the same number of decimals share one format. numberFormats holds the choice by
    // column, and a null entry means no number format.
    std::map<int, lxw_format*> decimals;
    QVector<lxw_format*> numberFormats(columns, nullptr);
    for (int c = 0; c < columns; ++c) {
        const SheetColumnKind kind = KindAt(table, c);
        if (kind.type != SheetValueType::Number || kind.decimals < 0)
            continue;
        // More than 15 decimals add nothing a double can hold reliably, so 20 gives the same
        // format as 15; 2 gives "0.00".
        const int d = std::min(kind.decimals, 15);
        auto it = decimals.find(d);
        if (it == decimals.end()) {
            lxw_format* format = workbook_add_format(book);
            const QByteArray code = d == 0 ? QByteArray("0") : "0." + QByteArray(d, '0');
            format_set_num_format(format, code.constData());
            it = decimals.emplace(d, format).first;
        }
        numberFormats[c] = it->second;
    }

    const QVector<int> widths = SheetColumnWidths(table);
    const int parts = SheetPartCount(table.rows.size(), kXlsxRowsPerSheet);
    const QStringList names = SheetNamesForParts(table.title, parts);
    for (int part = 0; part < parts; ++part) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, names[part].toUtf8().constData());
        // The library returns null for a sheet name that is invalid or already used in the book.
        if (!sheet)
            return QStringLiteral("无法创建工作表");
        for (int c = 0; c < columns; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);

        // LXW_NO_ERROR is zero, so the "!error" in the loop conditions stops all loops at the
        // first failed write.
        lxw_error error = LXW_NO_ERROR;
        for (int c = 0; c < columns && !error; ++c) {
            const QString text = CutText(XmlSafeText(table.captions[c]), kXlsxMaxTextLength);
            if (!text.isEmpty())
                error = worksheet_write_string(sheet, 0, lxw_col_t(c), text.toUtf8().constData(), caption);
        }
        const qsizetype first = part * kXlsxRowsPerSheet;
        const qsizetype end = std::min<qsizetype>(table.rows.size(), first + kXlsxRowsPerSheet);
        // Constant-memory mode flushes a row as soon as a later one is begun, so the captions must
        // come first and the records must follow row by row, never column by column.
        for (qsizetype r = first; r < end && !error; ++r) {
            // Sheet row 0 holds the captions, so record 1048575, the first of part 1, goes to row
            // 1 of its sheet.
            const lxw_row_t row = lxw_row_t(r - first + 1);
            for (int c = 0; c < columns && !error; ++c) {
                const SheetCell cell = CellAt(table, int(r), c);
                const lxw_col_t col = lxw_col_t(c);
                switch (cell.type) {
                case SheetCell::Type::Empty:
                    break;
                case SheetCell::Type::Text: {
                    const QString text = CutText(XmlSafeText(cell.text), kXlsxMaxTextLength);
                    if (!text.isEmpty())
                        error = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
                    break;
                }
                case SheetCell::Type::Number:
                    error = worksheet_write_number(sheet, row, col, cell.number, numberFormats[c]);
                    break;
                // Excel stores a date as a day count that only its format shows as a date, so
                // cell.number must hold that count here.
                case SheetCell::Type::Date:
                    error = worksheet_write_number(sheet, row, col, cell.number, date);
                    break;
                case SheetCell::Type::DateTime:
                    error = worksheet_write_number(sheet, row, col, cell.number, dateTime);
                    break;
                case SheetCell::Type::Boolean:
                    error = worksheet_write_boolean(sheet, row, col, cell.flag ? 1 : 0, nullptr);
                    break;
                }
            }
        }
        if (error)
            return LibraryError(error);
    }
    return {};
}

} // namespace

Outcome WriteXlsx(const QString& path, const SheetTable& table)
{
    if (QString shape = CheckTableShape(table, kXlsxMaxColumns, QStringLiteral("Excel2007")); !shape.isEmpty())
        return Outcome::refused(shape);
    const QFileInfo info(path);
    // Checking the folder and the target here gives the user a precise message before any file is
    // created.
    if (!info.dir().exists())
        return Outcome::failed(WriteFailedText(path, QStringLiteral("文件夹不存在")));
    if (info.isDir())
        return Outcome::failed(WriteFailedText(path, QStringLiteral("这是一个文件夹")));

    // The workbook is written under a temporary name in the target's folder
    // (which also proves the folder writable) and renamed when complete.
    QTemporaryFile temp(info.dir().filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    // The temporary file is removed below on failure and renamed on success, so its object must
    // not delete it as well.
    temp.setAutoRemove(false);
    if (!temp.open())
        return Outcome::failed(WriteFailedText(path, temp.errorString()));
    // The placeholder in the name is filled in by open(), so the real name can be read only after
    // it.
    const QString tempPath = temp.fileName();
    temp.close();
    // A temporary file is private to its owner; the export gets the
    // permissions of the file it replaces, or those of an ordinary new file.
    QFile::setPermissions(tempPath, QFileInfo::exists(path) ? QFile::permissions(path) : NewFilePermissions());

    QString reason;
    {
        // The block ends the book's life before the file is renamed or removed. close() is called
        // only after WriteBook succeeded; otherwise the destructor drops the book.
        XlsxBook book(tempPath, QFile::encodeName(QDir::tempPath()));
        if (!book.get())
            reason = QStringLiteral("无法创建工作簿");
        else
            reason = WriteBook(book.get(), table);
        if (reason.isEmpty()) {
            const lxw_error error = book.close();
            if (error)
                reason = LibraryError(error);
        }
    }
    if (reason.isEmpty())
        ReplaceFile(tempPath, path, &reason);
    // Every failure since the temporary file was created ends here, so no half-written file stays
    // in the folder.
    if (!reason.isEmpty()) {
        QFile::remove(tempPath);
        return Outcome::failed(WriteFailedText(path, reason));
    }
    return Outcome::ok();
}
