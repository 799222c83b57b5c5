// Excel 2007 and later workbooks: a zip package of XML parts.
//
// Parts are found through the package relationships (_rels/.rels names the
// workbook, the workbook's relationships name its sheets, shared strings and
// styles), looked up without regard to letter case as the package rules
// require. Element names are compared without their namespace prefix, so
// files written with prefixed elements (x:row) read the same. A number is a
// date when its cell style's number format is a date format: one of the
// built-in date formats, or a format code with year, month or day letters
// outside quoted text.
//
// Every part is read into memory with a size limit, so a damaged or hostile
// package cannot exhaust the memory by unpacking to an enormous size.

#include "core/sheets/reader_support.h"
#include "core/sheets/sheet_table.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTime>

#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <cstring>

namespace sheets_detail {

namespace {

// Limit for one unpacked part, 256 MiB. It applies to each part by itself, not to the package as a
// whole.
constexpr zip_uint64_t kMaxPartSize = 256ull << 20;
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

// Returns a pointer into the given name, so the result lives only as long as the name does.
// "x:row" gives "row", and a name without a colon comes back unchanged.
const char* LocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* local)
{
    return std::strcmp(LocalName(node.name()), local) == 0;
}

// Returns the first matching child element, or a null node. pugixml lets a null node be searched
// and read like an empty one, so callers chain these lookups without testing each step.
pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && Is(child, local))
            return child;
    }
    return {};
}

// The attribute whose name, without prefix, is `local` (r:id, id, ...).
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(LocalName(a.name()), local) == 0)
            return a;
    }
    return {};
}

// The relationship id of a <sheet>: an attribute "id" with a prefix.
QString RelationshipId(const pugi::xml_node& node)
{
    // An "id" without a prefix is passed over, and so is "sheetId", which is a different number.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* colon = std::strrchr(a.name(), ':');
        if (colon && std::strcmp(colon + 1, "id") == 0)
            return QString::fromUtf8(a.value());
    }
    return {};
}

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Text escapes of the format: "_x000D_" is U+000D.
QString DecodeEscapes(const QString& text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The closing underscore is the seventh character, so i + 6 must still lie inside the
        // text. Anything that does not match in full is copied as it stands.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                // Together with the loop's own step this skips all seven characters. The decoded
                // character is not looked at again, so "_x005F_x000D_" becomes the literal text
                // "_x000D_" and not a carriage return.
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

// The text of a string item (<si>, <is>): its <t> and the <t> of its runs;
// phonetic runs (<rPh>) are not part of the text.
QString ItemText(const pugi::xml_node& item)
{
    QString text;
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (Is(child, "t"))
            text += Utf8(child.child_value());
        else if (Is(child, "r"))
            text += Utf8(Child(child, "t").child_value());
    }
    return DecodeEscapes(text);
}

// The 1-based column of a cell reference's letters ("AB12" -> 28), 0 when
// the reference has none; moves pos past them.
int ReferenceColumn(const char* ref, const char** rest)
{
    int column = 0;
    const char* p = ref;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        // Letters are digits 1 to 26 in base 26, in either case. "XFD" gives 24 * 676 + 6 * 26 + 4
        // = 16,384, the last column allowed.
        column = column * 26 + ((*p | 0x20) - 'a' + 1);
        // Tested after each letter, so a long run of letters ends here before `column` can
        // overflow. The result -1 tells this from 0, a reference without letters.
        if (column > kMaxColumns)
            return -1;
        ++p;
    }
    *rest = p;
    return column;
}

// Accepts a number only when it fills the whole text apart from spaces around it. from_chars
// ignores the locale, so the decimal sign is a point everywhere. `value` may have been changed
// even when the result is false, as with "12a".
bool ParseDouble(const char* text, double& value)
{
    while (*text == ' ')
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && end[-1] == ' ')
        --end;
    if (text == end)
        return false;
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Turns a path into the form of the names in the zip, without a leading slash:
// "/xl/../docs/./a.xml" becomes "docs/a.xml". A ".." at the root is dropped, so a result cannot
// lead above the package.
QString NormalisePart(const QString& path)
{
    QStringList parts;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u".")
            continue;
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(u'/');
}

// A relationship target relative to the part that names it.
QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(u'/'))
        return NormalisePart(target);
    // From "xl/workbook.xml" the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
    // A source without a slash, or the empty name that stands for the package itself, resolves
    // from the root.
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? sourcePart.left(slash + 1) : QString();
    return NormalisePart(folder + target);
}

QString RelationshipsPart(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name gives "_rels/.rels",
    // because lastIndexOf returns -1 and both cuts then start at 0.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type; // the last segment of the type URI: "worksheet", "sharedStrings", ...
    QString target;
};

// An open workbook. load() must have succeeded before the other methods are used: it opens the zip
// and reads the sheet list, shared strings and styles once, while readCells parses its sheet part
// anew on each call.
class XlsxSource final : public Workbook::Source {
public:
    ~XlsxSource() override
    {
        // Closes the archive without writing anything. It runs before the members are destroyed,
        // so data_ still exists while the archive refers to it.
        if (zip_)
            zip_discard(zip_);
    }

    QString load(const QString& path);
    QStringList sheetNames() const override { return names_; }
    Outcome readCells(int index, QVector<Cell>& cells) const override;

private:
    // Reads a part; empty text or the failure message. *missing tells a part
    // that is not in the package from one that cannot be read.
    QString readPart(const QString& name, QByteArray& data, bool* missing = nullptr) const;
    QString parsePart(const QString& name, pugi::xml_document& doc, bool* missing = nullptr) const;
    QHash<QString, Relationship> relationships(const QString& part) const;
    QVariant numberValue(double number, int style) const;

    // The bytes of the file. zip_ reads from this buffer without a copy of its own, so it must
    // stay unchanged as long as zip_ is open.
    QByteArray data_;
    zip_t* zip_ = nullptr;
    QStringList names_;
    // Runs parallel to names_: the same index gives a sheet's name and its part.
    QStringList sheetParts_;
    QVector<QString> strings_;
    // One entry per cell XF, in file order, because a cell's style attribute is an index into that
    // list.
    QVector<DateFormat> styleFormats_;
    bool date1904_ = false;
};

// Unpacks one part into `data`. On failure `data` is left empty and the message is returned. Only
// a name that is not in the package sets *missing; a part that is too large, encrypted or damaged
// does not.
QString XlsxSource::readPart(const QString& name, QByteArray& data, bool* missing) const
{
    data.clear();
    if (missing)
        *missing = false;
    const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        if (missing)
            *missing = true;
        return DamagedText(QStringLiteral("缺少 %1").arg(name));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &stat) != 0)
        return DamagedText(name);
    // Refuses a part by its stated size before any memory is reserved for it.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxPartSize)
        return TooLargeText();
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return PasswordProtectedText();
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file)
        return DamagedText(QString::fromUtf8(zip_strerror(zip_)));
    if (stat.valid & ZIP_STAT_SIZE)
        data.reserve(qsizetype(stat.size));
    char buffer[65536];
    QString failure;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            failure = DamagedText(QString::fromUtf8(zip_file_strerror(file)));
            break;
        }
        if (n == 0)
            break;
        // Counts the bytes that really come out, because the stated size may be absent or wrong.
        if (zip_uint64_t(data.size()) + zip_uint64_t(n) > kMaxPartSize) {
            failure = TooLargeText();
            break;
        }
        data.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    // Drops what was read before the failure, so a caller cannot take half a part for a whole one.
    if (!failure.isEmpty())
        data.clear();
    return failure;
}

QString XlsxSource::parsePart(const QString& name, pugi::xml_document& doc, bool* missing) const
{
    QByteArray data;
    if (QString failure = readPart(name, data, missing); !failure.isEmpty())
        return failure;
    // Without parse_ws_pcdata_single a text made only of spaces, such as <t> </t>, would be lost.
    // load_buffer makes its own copy, so `data` may go when this function returns.
    const pugi::xml_parse_result result = doc.load_buffer(
        data.constData(), size_t(data.size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        return DamagedText(name + QStringLiteral("：") + QString::fromUtf8(result.description()));
    return {};
}

// Maps relationship ids to their type and resolved target. A missing or unreadable relationships
// part gives an empty map and no error, and load() then falls back to the usual workbook name. If
// an id occurs twice, the later entry wins.
QHash<QString, Relationship> XlsxSource::relationships(const QString& part) const
{
    QHash<QString, Relationship> out;
    pugi::xml_document doc;
    if (!parsePart(RelationshipsPart(part), doc).isEmpty())
        return out;
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node rel = root.first_child(); rel; rel = rel.next_sibling()) {
        if (rel.type() != pugi::node_element || !Is(rel, "Relationship"))
            continue;
        // An external target lies outside the package, so it cannot be looked up as a part.
        if (std::strcmp(Attribute(rel, "TargetMode").value(), "External") == 0)
            continue;
        // Only the last segment of the type is kept, since the transitional and strict variants of
        // the format use different URIs that end in the same word.
        const QString type = Utf8(Attribute(rel, "Type").value());
        out.insert(Utf8(Attribute(rel, "Id").value()),
                   {type.mid(type.lastIndexOf(u'/') + 1), ResolveTarget(part, Utf8(Attribute(rel, "Target").value()))});
    }
    return out;
}

// Returns an empty text on success, else the message to show. The workbook part comes first,
// because its relationships lead to all the others.
QString XlsxSource::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MissingFileText();
    data_ = file.readAll();
    file.close();

    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays with data_.
    zip_source_t* source = zip_source_buffer_create(data_.constData(), zip_uint64_t(data_.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return NotAWorkbookText();
    }
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip_) {
        // The archive takes over the source only when opening succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(source);
        // Read before zip_error_fini() releases the error.
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return code == ZIP_ER_NOZIP ? NotAWorkbookText() : DamagedText(QStringLiteral("zip %1").arg(code));
    }
    zip_error_fini(&error);

    // The workbook part: named by the package relationships, else the usual name.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& rel : relationships(QString())) {
        if (rel.type == u"officeDocument") {
            workbookPart = rel.target;
            break;
        }
    }
    pugi::xml_document workbook;
    bool missing = false;
    // A zip without a workbook part is some other kind of file, which gets a different message
    // from a workbook that is damaged.
    if (QString failure = parsePart(workbookPart, workbook, &missing); !failure.isEmpty())
        return missing ? NotAWorkbookText() : failure;
    const pugi::xml_node root = workbook.document_element();
    // Catches other Office packages: a text document also names its main part "officeDocument",
    // but the root element is a different one.
    if (!Is(root, "workbook"))
        return NotAWorkbookText();
    // A missing element or attribute reads as an empty text here, which leaves the 1900 date
    // system in force.
    const QString date1904 = Utf8(Attribute(Child(root, "workbookPr"), "date1904").value());
    date1904_ = date1904 == u"1" || date1904.compare(u"true", Qt::CaseInsensitive) == 0;

    const QHash<QString, Relationship> rels = relationships(workbookPart);
    for (pugi::xml_node sheet = Child(root, "sheets").first_child(); sheet; sheet = sheet.next_sibling()) {
        if (sheet.type() != pugi::node_element || !Is(sheet, "sheet"))
            continue;
        // Sheets keep the order of the workbook part. One whose id has no relationship is left out
        // of both lists, so the indexes still agree.
        const auto rel = rels.constFind(RelationshipId(sheet));
        if (rel == rels.constEnd() || rel->type != u"worksheet")
            continue; // chart and dialog sheets hold no table
        names_.append(Utf8(Attribute(sheet, "name").value()));
        sheetParts_.append(rel->target);
    }

    // The map has no fixed order, which does no harm because strings and styles do not depend on
    // each other. A workbook that names neither part loads with empty lists, but a part that is
    // named and cannot be read fails the load.
    for (const Relationship& rel : rels) {
        if (rel.type == u"sharedStrings") {
            pugi::xml_document doc;
            if (QString failure = parsePart(rel.target, doc); !failure.isEmpty())
                return failure;
            for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
                // An item without text is added too; leaving it out would shift the index of every
                // string after it.
                if (si.type() == pugi::node_element && Is(si, "si"))
                    strings_.append(ItemText(si));
            }
        } else if (rel.type == u"styles") {
            pugi::xml_document doc;
            if (QString failure = parsePart(rel.target, doc); !failure.isEmpty())
                return failure;
            const pugi::xml_node styles = doc.document_element();
            QHash<int, DateFormat> custom;
            for (pugi::xml_node f = Child(styles, "numFmts").first_child(); f; f = f.next_sibling()) {
                if (f.type() == pugi::node_element && Is(f, "numFmt"))
                    custom.insert(Attribute(f, "numFmtId").as_int(-1),
                                  CodeDateFormat(Utf8(Attribute(f, "formatCode").value())));
            }
            // Only cellXfs counts, since the cells' style numbers refer to it. Every xf adds one
            // entry, date or not, to keep the positions right.
            for (pugi::xml_node xf = Child(Child(styles, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
                if (xf.type() != pugi::node_element || !Is(xf, "xf"))
                    continue;
                const int id = Attribute(xf, "numFmtId").as_int(0);
                // A format defined in the file takes precedence over the built-in meaning of the
                // same id.
                styleFormats_.append(custom.contains(id) ? custom.value(id) : BuiltInDateFormat(id));
            }
        }
    }
    return {};
}

QVariant XlsxSource::numberValue(double number, int style) const
{
    // A style number outside the list, as in a workbook without a styles part, gives a plain
    // number.
    const DateFormat format = style >= 0 && style < styleFormats_.size() ? styleFormats_[style] : DateFormat::None;
    return DateValue(number, format, date1904_);
}

// Collects the cells that have a value, with 0-based row and column, in the order of the file.
// Empty cells are simply absent. On a failure part way through, `cells` keeps what was read up to
// then.
Outcome XlsxSource::readCells(int index, QVector<Cell>& cells) const
{
    cells.clear();
    if (index < 0 || index >= sheetParts_.size())
        return Outcome::failed(NoSuchSheetText(QString::number(index)));
    pugi::xml_document doc;
    if (QString failure = parsePart(sheetParts_[index], doc); !failure.isEmpty())
        return Outcome::failed(std::move(failure));
    // A sheet without this element gives a null node, so the loop does not run and the sheet reads
    // as empty.
    const pugi::xml_node data = Child(doc.document_element(), "sheetData");

    int rowNumber = 0; // 1-based, of the previous row
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || !Is(row, "row"))
            continue;
        const int declared = Attribute(row, "r").as_int(0);
        // The row number may be left out, and the row then follows the previous one: after row 5
        // comes 6.
        rowNumber = declared > 0 ? declared : rowNumber + 1;
        if (rowNumber > kMaxRows)
            return Outcome::failed(DamagedText(QStringLiteral("行号超出范围")));
        int column = 0; // 1-based, of the previous cell
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !Is(c, "c"))
                continue;
            const char* ref = Attribute(c, "r").value();
            const char* rest = ref;
            const int refColumn = ReferenceColumn(ref, &rest);
            if (refColumn < 0)
                return Outcome::failed(DamagedText(QStringLiteral("列号超出范围")));
            // Cells may omit their reference in the same way: one without it after C3 is taken as
            // column 4. The column comes from the reference, but its row digits are not used.
            column = refColumn > 0 ? refColumn : column + 1;
            // ReferenceColumn checks only written references; this also stops a column that was
            // reached by counting on.
            if (column > kMaxColumns)
                return Outcome::failed(DamagedText(QStringLiteral("列号超出范围")));

            const char* type = Attribute(c, "t").value();
            const pugi::xml_node v = Child(c, "v");
            QVariant value;
            if (std::strcmp(type, "s") == 0) {
                const int at = v ? QByteArray(v.child_value()).trimmed().toInt() : -1;
                // An index outside the table leaves the value invalid, so the cell is left out
                // instead of failing the sheet.
                if (v && at >= 0 && at < strings_.size())
                    value = strings_[at];
            } else if (std::strcmp(type, "inlineStr") == 0) {
                value = ItemText(Child(c, "is"));
            } else if (std::strcmp(type, "str") == 0) {
                // The text result of a formula, stored in the cell itself. Without a <v> it is
                // empty and is dropped below.
                value = DecodeEscapes(Utf8(v.child_value()));
            } else if (std::strcmp(type, "b") == 0) {
                if (v) {
                    const QByteArray b = QByteArray(v.child_value()).trimmed();
                    value = b == "1" || b.compare("true", Qt::CaseInsensitive) == 0;
                }
            } else if (std::strcmp(type, "e") == 0) {
                // error values (#N/A, #DIV/0!) read as empty
            } else if (std::strcmp(type, "d") == 0) {
                // Dates written as text. The reader's own formats are tried first, then ISO 8601;
                // a text that neither understands leaves the cell out.
                QDateTime moment = ParseSheetDateTime(Utf8(v.child_value()));
                if (!moment.isValid())
                    moment = QDateTime::fromString(Utf8(v.child_value()).trimmed(), Qt::ISODate);
                // A moment at exactly midnight becomes a date without a time.
                if (moment.isValid())
                    value = moment.time() == QTime(0, 0) ? QVariant(moment.date()) : QVariant(moment);
            } else if (v) {
                // Reached for the type "n", for no type and for unknown ones. Content that is not
                // a number is kept as text, so it is not lost.
                double number = 0;
                if (ParseDouble(v.child_value(), number))
                    value = numberValue(number, Attribute(c, "s").as_int(0));
                else if (*v.child_value())
                    value = DecodeEscapes(Utf8(v.child_value()));
            }
            // An empty text is treated like a cell without a value, whichever type it came from.
            if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                continue;
            if (value.isValid())
                cells.append({rowNumber - 1, column - 1, std::move(value)});
        }
    }
    return Outcome::ok();
}

} // namespace

// On failure *error gets the message and the half-loaded source is destroyed, which also closes
// its archive. On success *error is not touched. `error` must not be null.
std::unique_ptr<Workbook::Source> OpenXlsxSource(const QString& path, QString* error)
{
    auto source = std::make_unique<XlsxSource>();
    if (QString failure = source->load(path); !failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    return source;
}

} // namespace sheets_detail
