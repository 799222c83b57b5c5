// Excel 97-2003 workbooks through libfreexl.

#include "core/sheets/reader_support.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <freexl.h>

namespace sheets_detail {

namespace {

QString FreexlErrorText(int code)
{
    return QStringLiteral("错误代码 %1").arg(code);
}

// True when the workbook is encrypted (a FILEPASS record); the quick
// metadata pass reads it even when the full open fails on the encrypted records.
bool IsPasswordProtected(const QByteArray& path)
{
    const void* handle = nullptr;
    bool protectedBook = false;
    if (freexl_open_info(path.constData(), &handle) == FREEXL_OK) {
        unsigned int info = 0;
        protectedBook = freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
            && info == FREEXL_BIFF_OBFUSCATED;
    }
    if (handle)
        freexl_close(handle);
    return protectedBook;
}

class XlsSource final : public Workbook::Source {
public:
    explicit XlsSource(const void* handle)
        : handle_(handle)
    {
    }
    ~XlsSource() override { freexl_close(handle_); }

    QString load()
    {
        unsigned int count = 0;
        if (int rc = freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK)
            return DamagedText(FreexlErrorText(rc));
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char* name = nullptr;
            if (int rc = freexl_get_worksheet_name(handle_, quint16(i), &name); rc != FREEXL_OK)
                return DamagedText(FreexlErrorText(rc));
            names_.append(QString::fromUtf8(name ? name : ""));
        }
        return {};
    }

    QStringList sheetNames() const override { return names_; }

    QString readCells(int index, QVector<Cell>& cells) const override
    {
        cells.clear();
        if (int rc = freexl_select_active_worksheet(handle_, quint16(index)); rc != FREEXL_OK)
            return DamagedText(FreexlErrorText(rc));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (int rc = freexl_worksheet_dimensions(handle_, &rows, &columns); rc != FREEXL_OK)
            return DamagedText(FreexlErrorText(rc));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (int rc = freexl_get_cell_value(handle_, r, c, &value); rc != FREEXL_OK)
                    return DamagedText(FreexlErrorText(rc));
                QVariant v = Convert(value);
                if (!v.isNull())
                    cells.append({int(r), int(c), std::move(v)});
            }
        }
        return {};
    }

private:
    static QVariant Convert(const FreeXL_CellValue& value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return double(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return value.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
            const QString text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case FREEXL_CELL_DATE: {
            const QDate date = QDate::fromString(QString::fromLatin1(value.value.text_value), Qt::ISODate);
            return date.isValid() ? QVariant(date) : QVariant();
        }
        case FREEXL_CELL_DATETIME: {
            const QDateTime moment = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return moment.isValid() ? QVariant(moment) : QVariant();
        }
        case FREEXL_CELL_TIME: {
            const QTime time = QTime::fromString(QString::fromLatin1(value.value.text_value),
                                                 QStringLiteral("HH:mm:ss"));
            return time.isValid() ? QVariant(time) : QVariant();
        }
        default:
            return {};
        }
    }

    const void* handle_;
    QStringList names_;
};

} // namespace

std::unique_ptr<Workbook::Source> OpenXlsSource(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const void* handle = nullptr;
    const int rc = freexl_open(name.constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        if (IsPasswordProtected(name))
            *error = PasswordProtectedText();
        else if (rc == FREEXL_FILE_NOT_FOUND)
            *error = MissingFileText();
        else if (rc == FREEXL_INVALID_CFBF_HEADER || rc == FREEXL_CFBF_INVALID_SIGNATURE
                 || rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND || rc == FREEXL_BIFF_INVALID_BOF)
            *error = NotAWorkbookText();
        else
            *error = DamagedText(FreexlErrorText(rc));
        return nullptr;
    }
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle);
        *error = PasswordProtectedText();
        return nullptr;
    }
    auto source = std::make_unique<XlsSource>(handle);
    if (QString failure = source->load(); !failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    return source;
}

} // namespace sheets_detail
