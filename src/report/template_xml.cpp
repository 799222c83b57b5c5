/*
 * Reads a template from XML into the report model and writes the model back. Reader goes down from
 * report to page, band and object on one shared stream; an AttributeBag hands out the attributes
 * it knows, the rest become extras, and child elements it does not recognise are kept as raw XML.
 * Writer goes through the same levels, and an attribute found in the extras wins over the model's
 * value. A name taken by Reader no longer reaches the extras, so its value returns to the file
 * only where Writer writes it. Colours, enumerations and pictures have a pair of functions, one
 * for each direction.
 */
#include "report/template_xml.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace report {
namespace {

// LoadTemplate compares this 64 MiB limit with the file's size before it reads the content into
// memory.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Stands for "no colour" in the file: it is read as an invalid QColor and written for an invalid
// or fully transparent one.
constexpr qint64 kColorNone = 0x1FFFFFFF;
// AttributeBag::number limits values to this range either way, so later geometry does not have to
// deal with huge numbers.
constexpr double kMaxCoordinate = 1.0e6;

// Attributes of one element, looked up by name; whatever is not taken stays
// for the extras.
class AttributeBag {
public:
    explicit AttributeBag(const QXmlStreamAttributes& attrs)
    {
        for (const QXmlStreamAttribute& a : attrs) {
            // The hash has no order of its own; this list lets rest() return the attributes in the
            // order of the file.
            order_.append(a.qualifiedName().toString());
            values_.insert(order_.last(), a.value().toString());
        }
    }
    bool has(const QString& name) const { return values_.contains(name); }
    QString take(const QString& name, const QString& fallback = {})
    {
        auto it = values_.find(name);
        if (it == values_.end())
            return fallback;
        // Marks the name so that rest() leaves it out. The value itself stays, so taking the same
        // name again returns it again. A name the element lacks is not marked.
        taken_.insert(name);
        return *it;
    }
    double number(const QString& name, double fallback)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = take(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fallback;
        return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
    }
    qint64 integer(const QString& name, qint64 fallback)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const QString s = take(name).trimmed();
        // Whole numbers are read directly, which keeps all 64 bits; the detour through double
        // below is for values written with a fraction or an exponent.
        qint64 v = s.toLongLong(&ok);
        if (!ok) {
            const double d = s.toDouble(&ok);
            // Beyond this limit a double no longer holds each whole number exactly, and far larger
            // ones would not fit into qint64 at all. Within it the fraction is cut off: "12.7"
            // gives 12.
            if (!ok || !std::isfinite(d) || std::fabs(d) > 9e15)
                return fallback;
            v = qint64(d);
        }
        return v;
    }
    bool flag(const QString& name, bool fallback)
    {
        if (!has(name))
            return fallback;
        // Accepts True and False in either case as well as 1 and 0; other text gives the fallback.
        const QString v = take(name).trimmed();
        if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
            return true;
        if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
            return false;
        return fallback;
    }
    Attributes rest() const
    {
        Attributes out;
        // Call this after the last take of an element, since an attribute taken later would be in
        // both the model and the extras.
        for (const QString& n : order_)
            if (!taken_.contains(n))
                out.append({n, values_.value(n)});
        return out;
    }

private:
    QStringList order_;
    QHash<QString, QString> values_;
    QSet<QString> taken_;
};

QString Trimmed(double v)
{
    // Without this "nan" or "inf" would go into the file, which number() does not accept when
    // reading.
    if (!std::isfinite(v))
        v = 0;
    // Four decimals, then the trailing zeros go: 12.5 is "12.5000" and ends as "12.5", 40 is
    // "40.0000" and ends as "40". Zeros are removed only behind a decimal point, so the one in
    // "40" stays.
    QString s = QString::number(v, 'f', 4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative value such as -0.00001 is rounded to "-0.0000" and cut to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString Bool(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

QString NormaliseNewlines(QString s)
{
    // The pairs must go first: replacing the single "\r" before them would turn one "\r\n" into
    // two line breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Copies the element the reader stands on, with everything inside it, as XML text.
QString ReadRawElement(QXmlStreamReader& r)
{
    QString raw;
    QXmlStreamWriter w(&raw);
    // Counts the open elements. The reader must stand on a start tag; the loop stops on the
    // matching end tag without reading past it, which is where the readNextStartElement loops of
    // the callers expect the reader to be.
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Text of white space alone is the indentation between elements. Writer indents anew,
            // so keeping it would add more with each save.
            if (!r.isWhitespace())
                w.writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
        // Reached on the end tag of the element itself. In damaged XML the depth never returns to
        // zero, but then atEnd ends the loop and the caller finds the error on the reader.
        if (depth == 0)
            break;
        r.readNext();
    }
    return raw;
}

// Writes XML text kept by ReadRawElement back into a document.
void WriteRawElement(const QString& raw, QXmlStreamWriter& w)
{
    // The text is parsed again and passed on token by token, so that it takes on the indentation
    // of the surrounding document. The start and end of the small document fall under default and
    // write nothing.
    QXmlStreamReader r(raw);
    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!r.isWhitespace())
                w.writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
    }
}

QString RawElementName(const QString& raw)
{
    QXmlStreamReader r(raw);
    while (!r.atEnd()) {
        // The first start tag is the outermost element. Text without one gives an empty name.
        if (r.readNext() == QXmlStreamReader::StartElement)
            return r.name().toString();
    }
    return {};
}

const QHash<QString, BandKind>& BandClasses()
{
    // Built on the first call and shared from then on. Several element names can mean one kind,
    // such as TfrxHeader and TfrxColumnHeader; readBand therefore keeps the name itself in
    // className, and writeBand prefers it.
    static const QHash<QString, BandKind> map = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxChild"), BandKind::Child},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay},
    };
    return map;
}

ObjectKind ObjectKindOf(const QString& className)
{
    if (className == QLatin1String("TfrxMemoView") || className == QLatin1String("TfrxSysMemoView"))
        return ObjectKind::Text;
    if (className == QLatin1String("TfrxLineView"))
        return ObjectKind::Line;
    if (className == QLatin1String("TfrxShapeView"))
        return ObjectKind::Shape;
    if (className == QLatin1String("TfrxPictureView"))
        return ObjectKind::Picture;
    if (className == QLatin1String("TfrxBarCodeView"))
        return ObjectKind::Barcode; // when its BarType is one the program draws
    return ObjectKind::Unknown;
}

QString ObjectClassName(const ReportObject& o)
{
    // The name that was read wins, since a kind can stand for more than one: a TfrxSysMemoView is
    // of kind Text but must not return as TfrxMemoView. The names by kind are for objects that
    // were not read from a file.
    if (!o.className.isEmpty())
        return o.className;
    switch (o.kind) {
    case ObjectKind::Text: return QStringLiteral("TfrxMemoView");
    case ObjectKind::Line: return QStringLiteral("TfrxLineView");
    case ObjectKind::Shape: return QStringLiteral("TfrxShapeView");
    case ObjectKind::Picture: return QStringLiteral("TfrxPictureView");
    case ObjectKind::Barcode: return QStringLiteral("TfrxBarCodeView");
    case ObjectKind::Unknown: break;
    }
    return QStringLiteral("TfrxView");
}

// One row of a table that ties an enumeration value to its name in the file. TakeEnum and EnumText
// use the same table, so a value added there can be both read and written.
template <typename E>
struct EnumName {
    E value;
    const char* name;
};

const EnumName<HAlign> kHAligns[] = {
    {HAlign::Left, "haLeft"}, {HAlign::Center, "haCenter"}, {HAlign::Right, "haRight"}, {HAlign::Justify, "haBlock"}};
const EnumName<VAlign> kVAligns[] = {{VAlign::Top, "vaTop"}, {VAlign::Center, "vaCenter"}, {VAlign::Bottom, "vaBottom"}};
const EnumName<LineStyle> kLineStyles[] = {{LineStyle::Solid, "fsSolid"},     {LineStyle::Dash, "fsDash"},
                                           {LineStyle::Dot, "fsDot"},         {LineStyle::DashDot, "fsDashDot"},
                                           {LineStyle::DashDotDot, "fsDashDotDot"}, {LineStyle::Double, "fsDouble"}};
const EnumName<FormatKind> kFormatKinds[] = {{FormatKind::Text, "fkText"},
                                             {FormatKind::Number, "fkNumeric"},
                                             {FormatKind::DateTime, "fkDateTime"},
                                             {FormatKind::Boolean, "fkBoolean"}};
const EnumName<ShapeKind> kShapes[] = {{ShapeKind::Rectangle, "skRectangle"},
                                       {ShapeKind::RoundRectangle, "skRoundRectangle"},
                                       {ShapeKind::Ellipse, "skEllipse"},
                                       {ShapeKind::Triangle, "skTriangle"},
                                       {ShapeKind::Diamond, "skDiamond"}};
const EnumName<BarcodeKind> kBarcodeKinds[] = {
    {BarcodeKind::Code128, "bcCode128"}, {BarcodeKind::Ean13, "bcCodeEAN13"}, {BarcodeKind::QrCode, "bcCodeQR"}};
const EnumName<QrLevel> kQrLevels[] = {
    {QrLevel::L, "ecLevelL"}, {QrLevel::M, "ecLevelM"}, {QrLevel::Q, "ecLevelQ"}, {QrLevel::H, "ecLevelH"}};

// Reads an enumeration attribute; an unknown value is left in the bag so that
// it is written back unchanged.
template <typename E, size_t N>
E TakeEnum(AttributeBag& bag, const QString& name, const EnumName<E> (&table)[N], E fallback)
{
    // Names are compared without regard to case. A value left in the bag ends in the extras, where
    // attr() finds it and does not write the fallback over it.
    if (!bag.has(name))
        return fallback;
    // Peek without taking.
    AttributeBag copy = bag;
    // Works on a copy because take marks the name even when the value turns out to be unknown.
    const QString v = copy.take(name).trimmed();
    for (const auto& e : table)
        if (v.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            bag.take(name);
            return e.value;
        }
    return fallback;
}

// The reverse of TakeEnum. A value the table lacks is written with the name in the first row, so
// that row should hold the default.
template <typename E, size_t N>
QString EnumText(E value, const EnumName<E> (&table)[N])
{
    for (const auto& e : table)
        if (e.value == value)
            return QLatin1String(e.name);
    return QLatin1String(table[0].name);
}

// Picture data: an optional class name in Pascal form ("\x09TPngImage"), for
// bitmaps a four-byte size, then the image file's bytes.
QByteArray PictureFromPropData(const QString& hex)
{
    // fromHex skips characters that are not hex digits, so line breaks within the data do no harm.
    QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.isEmpty())
        return {};
    // The first byte is the length of a class name, if there is one.
    const int n = quint8(bytes.at(0));
    // For "\x09TPngImage" n is 9 and the image starts at offset 10. Data without a name fails this
    // test: a PNG starts with byte 137, a JPEG with 255 and a BMP with 66, all of them beyond the
    // limit of 40.
    if (n > 0 && n < 40 && bytes.size() > n + 1 && bytes.at(1) == 'T') {
        const QByteArray cls = bytes.mid(1, n);
        bytes = bytes.mid(n + 1);
        // Skips the four size bytes in front of a bitmap, unless the bitmap's own "BM" follows the
        // name directly.
        if (cls == "TBitmap" && bytes.size() > 4 && !bytes.startsWith("BM"))
            bytes = bytes.mid(4);
    }
    return bytes;
}

QString PictureToPropData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QByteArray prefix;
    // The type is told by the first bytes of the data. The lengths given are the length byte plus
    // the name, 1 + 9 here; data of another type is written without a prefix.
    if (data.startsWith("\x89PNG"))
        prefix = QByteArray("\x09TPngImage", 10);
    else if (data.startsWith("\xFF\xD8"))
        prefix = QByteArray("\x0ATJPEGImage", 11);
    else if (data.startsWith("BM")) {
        prefix = QByteArray("\x07TBitmap", 8);
        const quint32 size = quint32(data.size());
        // The size goes in with its lowest byte first: 300 bytes are 0x012C and give 2C 01 00 00.
        // PictureFromPropData skips these four bytes again.
        prefix.append(char(size & 0xFF)).append(char((size >> 8) & 0xFF));
        prefix.append(char((size >> 16) & 0xFF)).append(char((size >> 24) & 0xFF));
    }
    return QString::fromLatin1((prefix + data).toHex().toUpper());
}

class Reader {
public:
    explicit Reader(const QByteArray& xml) : r_(xml) {}

    // Returns an empty string on success, otherwise the reason.
    QString read(Template& out)
    {
        // Skips the XML declaration and comments before the root element.
        while (!r_.atEnd() && r_.readNext() != QXmlStreamReader::StartElement) {
        }
        if (r_.hasError())
            return syntaxError();
        if (r_.tokenType() != QXmlStreamReader::StartElement)
            return QStringLiteral("模板文件中没有报表定义");
        const QString root = r_.name().toString();
        if (root != QLatin1String("TfrxReport"))
            return QStringLiteral("不是报表模板文件：根元素是“%1”，应为“TfrxReport”").arg(root);

        Template t;
        // Nothing is taken from this bag, so all attributes of the root go to the extras, the
        // version included.
        t.extraAttributes = AttributeBag(r_.attributes()).rest();
        while (r_.readNextStartElement()) {
            if (r_.name() == QLatin1String("TfrxReportPage")) {
                Page page;
                // readPage returns false when the stream has an error; the check behind the loop
                // then reports it with its position.
                if (!readPage(page))
                    break;
                t.pages.append(std::move(page));
            } else {
                t.extraChildren.append(ReadRawElement(r_));
            }
        }
        if (r_.hasError())
            return syntaxError();
        // Anything after the root element must still be well formed.
        while (!r_.atEnd())
            r_.readNext();
        // A file that breaks off inside the root element was already refused by the check above,
        // so the exception made here concerns only what follows the root.
        if (r_.hasError() && r_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return syntaxError();
        if (t.pages.isEmpty())
            return QStringLiteral("模板中没有报表页（TfrxReportPage）");
        // Assigned at the very end, so a template that fails to read leaves the caller's one
        // untouched.
        out = std::move(t);
        return {};
    }

private:
    QString syntaxError() const
    {
        return QStringLiteral("模板文件格式错误（第%1行第%2列）：%3")
            .arg(r_.lineNumber())
            .arg(r_.columnNumber())
            .arg(r_.errorString());
    }

    // Expects the reader on the page's start tag and leaves it on the end tag. Returns false if
    // the stream has an error by then.
    bool readPage(Page& page)
    {
        AttributeBag a(r_.attributes());
        page.name = a.take(QStringLiteral("Name"), page.name);
        // At least 1 mm, so a page with a zero or negative size in the file still has an area. A
        // missing attribute means A4.
        page.paperWidth = std::clamp(a.number(QStringLiteral("PaperWidth"), 210), 1.0, 10000.0);
        page.paperHeight = std::clamp(a.number(QStringLiteral("PaperHeight"), 297), 1.0, 10000.0);
        page.paperSize = int(a.integer(QStringLiteral("PaperSize"), 9));
        const QString orientation = a.take(QStringLiteral("Orientation"), QStringLiteral("poPortrait"));
        // Sets the flag only: width and height are stored as laid out and are not swapped here. A
        // value other than poLandscape means portrait.
        page.landscape = orientation.compare(QLatin1String("poLandscape"), Qt::CaseInsensitive) == 0;
        page.leftMargin = std::clamp(a.number(QStringLiteral("LeftMargin"), 10), 0.0, 5000.0);
        page.rightMargin = std::clamp(a.number(QStringLiteral("RightMargin"), 10), 0.0, 5000.0);
        page.topMargin = std::clamp(a.number(QStringLiteral("TopMargin"), 10), 0.0, 5000.0);
        page.bottomMargin = std::clamp(a.number(QStringLiteral("BottomMargin"), 10), 0.0, 5000.0);
        page.extraAttributes = a.rest();
        while (r_.readNextStartElement()) {
            const QString cls = r_.name().toString();
            auto it = BandClasses().find(cls);
            // A class that is named like a band but is not in the table is still read as a band,
            // with kind Unknown and its name kept, so its objects come into the model. Other
            // elements are kept as raw XML.
            if (it != BandClasses().end() || (cls.startsWith(QLatin1String("Tfrx")) && cls.endsWith(QLatin1String("Band")))) {
                Band band;
                band.kind = it != BandClasses().end() ? *it : BandKind::Unknown;
                band.className = cls;
                if (!readBand(band))
                    return false;
                page.bands.append(std::move(band));
            } else {
                page.extraChildren.append(ReadRawElement(r_));
            }
        }
        return !r_.hasError();
    }

    bool readBand(Band& band)
    {
        AttributeBag a(r_.attributes());
        band.name = a.take(QStringLiteral("Name"));
        // Taken and dropped, because writeBand writes both afresh: left is 0 and the width is that
        // of the printable area. Left in the bag they would become extras, and the old values
        // would win over the new ones.
        a.take(QStringLiteral("Left"));
        a.take(QStringLiteral("Width"));
        band.top = a.number(QStringLiteral("Top"), 0);
        band.height = std::clamp(a.number(QStringLiteral("Height"), 20), 0.0, 100000.0);
        const QString ds = a.take(QStringLiteral("DataSetName"));
        const QString ds2 = a.take(QStringLiteral("DataSet"));
        // DataSetName wins over DataSet. Both are taken, and writeBand writes the same name to
        // both.
        band.dataSet = ds.isEmpty() ? ds2 : ds;
        // Limited in 64 bits before the conversion to int: -3 gives 0 and 200000 gives 100000.
        band.rowCount = int(std::clamp<qint64>(a.integer(QStringLiteral("RowCount"), 0), 0, 100000));
        band.visible = a.flag(QStringLiteral("Visible"), true);
        band.printOnFirstPage = a.flag(QStringLiteral("PrintOnFirstPage"), true);
        band.reprintOnNewPage = a.flag(QStringLiteral("ReprintOnNewPage"), false);
        band.startNewPage = a.flag(QStringLiteral("StartNewPage"), false);
        band.extraAttributes = a.rest();
        while (r_.readNextStartElement()) {
            const QString cls = r_.name().toString();
            if (cls.startsWith(QLatin1String("Tfrx")) && cls.endsWith(QLatin1String("View"))) {
                ReportObject o;
                o.className = cls;
                o.kind = ObjectKindOf(cls);
                readObject(o);
                band.objects.append(std::move(o));
            } else {
                band.extraChildren.append(ReadRawElement(r_));
            }
        }
        return !r_.hasError();
    }

    // Has no result of its own; an error in the stream shows in the hasError check at the end of
    // readBand.
    void readObject(ReportObject& o)
    {
        AttributeBag a(r_.attributes());
        if (o.kind == ObjectKind::Barcode) {
            // A symbology the program does not draw stays in the file as it is.
            const QString type = QStringLiteral("BarType");
            // Looks at a copy, so that a type the table lacks stays in the bag and is carried on
            // in the extras.
            AttributeBag peek = a;
            const QString value = peek.take(type).trimmed();
            const bool known = std::any_of(std::begin(kBarcodeKinds), std::end(kBarcodeKinds), [&](const auto& e) {
                return value.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0;
            });
            if (known) {
                o.barcode = TakeEnum(a, type, kBarcodeKinds, BarcodeKind::Code128);
                o.qrLevel = TakeEnum(a, QStringLiteral("ErrorLevel"), kQrLevels, QrLevel::M);
                o.showText = a.flag(QStringLiteral("ShowText"), true);
            } else {
                // Must come before the code below that depends on the kind. From here on the
                // object is not drawn or written as a barcode.
                o.kind = ObjectKind::Unknown;
            }
        }
        o.name = a.take(QStringLiteral("Name"));
        const double left = a.number(QStringLiteral("Left"), 0);
        const double top = a.number(QStringLiteral("Top"), 0);
        // A missing size means 0 for a line, as a line without width is vertical and one without
        // height horizontal. Other objects default to 100 × 20 pixels.
        double width = a.number(QStringLiteral("Width"), o.kind == ObjectKind::Line ? 0 : 100);
        double height = a.number(QStringLiteral("Height"), o.kind == ObjectKind::Line ? 0 : 20);
        // Lines keep a negative size, which gives the direction they run in from their start; for
        // other objects it becomes 0.
        if (o.kind != ObjectKind::Line) {
            width = std::max(0.0, width);
            height = std::max(0.0, height);
        }
        o.rect = QRectF(left, top, width, height);
        o.visible = a.flag(QStringLiteral("Visible"), true);

        // Text: newer files keep it in Text, older ones in Memo.*.
        for (const char* key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"}) {
            const QString k = QLatin1String(key);
            // The first key present wins, even with an empty value. Further ones are not taken and
            // so go to the extras.
            if (a.has(k)) {
                o.text = NormaliseNewlines(a.take(k));
                break;
            }
        }
        const QString dsName = a.take(QStringLiteral("DataSetName"));
        const QString ds = a.take(QStringLiteral("DataSet"));
        // As with bands, DataSetName goes before DataSet.
        o.dataSet = dsName.isEmpty() ? ds : dsName;
        o.dataField = a.take(QStringLiteral("DataField"));
        o.allowExpressions = a.flag(QStringLiteral("AllowExpressions"), true);

        o.font.family = a.take(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
        o.font.charset = int(std::clamp<qint64>(a.integer(QStringLiteral("Font.Charset"), 1), 0, 255));
        // The height is in pixels and may be negative, so its absolute value counts: -13 gives 13
        // × 0.75 = 9.75 points. It wins over Font.Size, which is already in points; without either
        // the size stays at the model's default. The two upper limits agree, as 1000 pixels are
        // 750 points.
        if (a.has(QStringLiteral("Font.Height"))) {
            const double h = std::fabs(a.number(QStringLiteral("Font.Height"), -13));
            o.font.pointSize = std::clamp(h, 1.0, 1000.0) * kPointsPerPixel;
        } else if (a.has(QStringLiteral("Font.Size"))) {
            o.font.pointSize = std::clamp(std::fabs(a.number(QStringLiteral("Font.Size"), 10)), 1.0, 750.0);
        }
        // One bit for each style: 3 is bold and italic, 12 is underlined and struck out.
        const qint64 style = a.integer(QStringLiteral("Font.Style"), 0);
        o.font.bold = style & 1;
        o.font.italic = style & 2;
        o.font.underline = style & 4;
        o.font.strikeOut = style & 8;
        o.font.color = ColorFromFileValue(a.integer(QStringLiteral("Font.Color"), 0), Qt::black);
        // The file's "no colour" value comes back as an invalid colour whatever the fallback is.
        // Text has to have a colour, so it becomes black; the frame colour below is treated alike.
        if (!o.font.color.isValid())
            o.font.color = Qt::black;

        o.hAlign = TakeEnum(a, QStringLiteral("HAlign"), kHAligns, HAlign::Left);
        o.vAlign = TakeEnum(a, QStringLiteral("VAlign"), kVAligns, VAlign::Top);
        o.wordWrap = a.flag(QStringLiteral("WordWrap"), true);
        o.hideZeros = a.flag(QStringLiteral("HideZeros"), false);
        o.clipped = a.flag(QStringLiteral("Clipped"), true);
        o.gapX = std::clamp(a.number(QStringLiteral("GapX"), 2), 0.0, 1000.0);
        o.gapY = std::clamp(a.number(QStringLiteral("GapY"), 1), 0.0, 1000.0);
        o.format.kind = TakeEnum(a, QStringLiteral("DisplayFormat.Kind"), kFormatKinds, FormatKind::Text);
        o.format.pattern = a.take(QStringLiteral("DisplayFormat.FormatStr"));
        o.format.decimalSeparator = a.take(QStringLiteral("DisplayFormat.DecimalSeparator"), QStringLiteral("."));

        // Here an invalid colour is wanted: it means that the object has no fill, which is also
        // what a missing attribute gives.
        o.fill = ColorFromFileValue(a.integer(QStringLiteral("Color"), kColorNone), QColor());
        // One bit for each side, in the order left, right, top, bottom: 15 is a full frame, 5 is
        // left and top. writeObject builds the number with the same bits.
        const qint64 typ = a.integer(QStringLiteral("Frame.Typ"), 0);
        o.frame.left = typ & 1;
        o.frame.right = typ & 2;
        o.frame.top = typ & 4;
        o.frame.bottom = typ & 8;
        o.frame.width = std::clamp(a.number(QStringLiteral("Frame.Width"), 1), 0.0, 1000.0);
        o.frame.color = ColorFromFileValue(a.integer(QStringLiteral("Frame.Color"), 0), Qt::black);
        if (!o.frame.color.isValid())
            o.frame.color = Qt::black;
        o.frame.style = TakeEnum(a, QStringLiteral("Frame.Style"), kLineStyles, LineStyle::Solid);

        o.diagonal = a.flag(QStringLiteral("Diagonal"), false);
        o.shape = TakeEnum(a, QStringLiteral("Shape"), kShapes, ShapeKind::Rectangle);
        if (a.has(QStringLiteral("Picture.PropData")))
            o.picture = PictureFromPropData(a.take(QStringLiteral("Picture.PropData")));
        o.stretched = a.flag(QStringLiteral("Stretched"), true);
        o.keepAspect = a.flag(QStringLiteral("KeepAspectRatio"), true);
        o.centered = a.flag(QStringLiteral("Center"), false);
        // Has to stay behind the last take, or an attribute would be in both the model and the
        // extras.
        o.extraAttributes = a.rest();

        // Child elements (formats of newer files, highlights, ...) are kept as they are.
        int guard = 0;
        while (r_.readNextStartElement()) {
            // Limits how many child elements one object can pile up. The raised error ends the
            // loops of the band and the page as well, and read() returns its text with the
            // position.
            if (++guard > 100000) {
                r_.raiseError(QStringLiteral("对象的子元素过多"));
                return;
            }
            o.extraChildren.append(ReadRawElement(r_));
        }
    }

    QXmlStreamReader r_;
};

class Writer {
public:
    // The indentation made here is the white space that ReadRawElement leaves out, so saving a
    // file again does not make it grow.
    explicit Writer(QByteArray* out) : w_(out) { w_.setAutoFormatting(true); w_.setAutoFormattingIndent(2); }

    void write(const Template& t)
    {
        w_.writeStartDocument();
        w_.writeStartElement(QStringLiteral("TfrxReport"));
        QSet<QString> known;
        // A version that was read is among the extras and comes out with them; the fixed one is
        // for templates without any.
        if (!hasAttribute(t.extraAttributes, QStringLiteral("Version")))
            w_.writeAttribute(QStringLiteral("Version"), QStringLiteral("6.0"));
        writeExtras(t.extraAttributes, known);

        bool hasDatasets = false;
        // The kept children are raw text, so each is parsed as far as its first tag to find its
        // name.
        for (const QString& raw : t.extraChildren)
            hasDatasets = hasDatasets || RawElementName(raw) == QLatin1String("Datasets");
        // A template that brings no Datasets element gets one with two entries. One that was read
        // is written back by the loop below instead, so the file does not get two.
        if (!hasDatasets) {
            w_.writeStartElement(QStringLiteral("Datasets"));
            for (const char* ds : {"frxDBDataset1", "frxDBDataset2"}) {
                w_.writeEmptyElement(QStringLiteral("item"));
                w_.writeAttribute(QStringLiteral("DataSet"), QLatin1String(ds));
                w_.writeAttribute(QStringLiteral("DataSetName"), QLatin1String(ds));
            }
            w_.writeEndElement();
        }
        for (const QString& raw : t.extraChildren)
            WriteRawElement(raw, w_);
        for (const Page& p : t.pages)
            writePage(p);
        w_.writeEndElement();
        w_.writeEndDocument();
    }

private:
    static bool hasAttribute(const Attributes& extras, const QString& name)
    {
        for (const Attribute& a : extras)
            if (a.name == name)
                return true;
        return false;
    }

    // Writes a known attribute unless the extras carry their own value for it.
    void attr(const Attributes& extras, const QString& name, const QString& value)
    {
        // A name in the extras is written by writeExtras. Writing it here too would put the
        // attribute on the element twice, which is not well-formed XML.
        if (!hasAttribute(extras, name))
            w_.writeAttribute(name, value);
    }

    void writeExtras(const Attributes& extras, const QSet<QString>&)
    {
        // Has to run before the first child element is started, because attributes can only be
        // added to a start tag that is still open.
        for (const Attribute& a : extras)
            w_.writeAttribute(a.name, a.value);
    }

    void writePage(const Page& p)
    {
        w_.writeStartElement(QStringLiteral("TfrxReportPage"));
        const Attributes& x = p.extraAttributes;
        attr(x, QStringLiteral("Name"), p.name);
        attr(x, QStringLiteral("PaperWidth"), Trimmed(p.paperWidth));
        attr(x, QStringLiteral("PaperHeight"), Trimmed(p.paperHeight));
        attr(x, QStringLiteral("PaperSize"), QString::number(p.paperSize));
        attr(x, QStringLiteral("Orientation"), p.landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
        attr(x, QStringLiteral("LeftMargin"), Trimmed(p.leftMargin));
        attr(x, QStringLiteral("RightMargin"), Trimmed(p.rightMargin));
        attr(x, QStringLiteral("TopMargin"), Trimmed(p.topMargin));
        attr(x, QStringLiteral("BottomMargin"), Trimmed(p.bottomMargin));
        writeExtras(x, {});
        // Kept elements go in front of the bands, whatever their place among them was in the file.
        // Bands and objects do the same with theirs.
        for (const QString& raw : p.extraChildren)
            WriteRawElement(raw, w_);
        // One width for all bands of the page, so a change of paper or margins reaches them with
        // the next save.
        const double width = p.printableRectPx().width();
        for (const Band& b : p.bands)
            writeBand(b, width);
        w_.writeEndElement();
    }

    void writeBand(const Band& b, double width)
    {
        // The name that was read goes before the one by kind; for a band of kind Unknown it is
        // what keeps the element's type.
        w_.writeStartElement(b.className.isEmpty() ? BandClassName(b.kind) : b.className);
        const Attributes& x = b.extraAttributes;
        attr(x, QStringLiteral("Name"), b.name);
        attr(x, QStringLiteral("Left"), QStringLiteral("0"));
        attr(x, QStringLiteral("Top"), Trimmed(b.top));
        attr(x, QStringLiteral("Width"), Trimmed(width));
        attr(x, QStringLiteral("Height"), Trimmed(b.height));
        if (!b.dataSet.isEmpty()) {
            attr(x, QStringLiteral("DataSet"), b.dataSet);
            attr(x, QStringLiteral("DataSetName"), b.dataSet);
        }
        // A data band always states its row count, even 0; other bands only when it is set.
        if (b.isData() || b.rowCount != 0)
            attr(x, QStringLiteral("RowCount"), QString::number(b.rowCount));
        // The flags from here on are written only when they differ from what readBand assumes for
        // a missing attribute. A default changed there has to be changed here too, or saved files
        // will read differently.
        if (!b.visible)
            attr(x, QStringLiteral("Visible"), Bool(false));
        if (!b.printOnFirstPage)
            attr(x, QStringLiteral("PrintOnFirstPage"), Bool(false));
        if (b.reprintOnNewPage)
            attr(x, QStringLiteral("ReprintOnNewPage"), Bool(true));
        if (b.startNewPage)
            attr(x, QStringLiteral("StartNewPage"), Bool(true));
        writeExtras(x, {});
        for (const QString& raw : b.extraChildren)
            WriteRawElement(raw, w_);
        for (const ReportObject& o : b.objects)
            writeObject(o);
        w_.writeEndElement();
    }

    void writeObject(const ReportObject& o)
    {
        w_.writeStartElement(ObjectClassName(o));
        const Attributes& x = o.extraAttributes;
        attr(x, QStringLiteral("Name"), o.name);
        attr(x, QStringLiteral("Left"), Trimmed(o.rect.left()));
        attr(x, QStringLiteral("Top"), Trimmed(o.rect.top()));
        attr(x, QStringLiteral("Width"), Trimmed(o.rect.width()));
        attr(x, QStringLiteral("Height"), Trimmed(o.rect.height()));
        if (!o.visible)
            attr(x, QStringLiteral("Visible"), Bool(false));

        const bool textual = o.kind == ObjectKind::Text;
        const bool barcode = o.kind == ObjectKind::Barcode;
        if (barcode) {
            attr(x, QStringLiteral("BarType"), EnumText(o.barcode, kBarcodeKinds));
            // The error level means something for QR codes only, so linear codes are written
            // without it.
            if (o.barcode == BarcodeKind::QrCode)
                attr(x, QStringLiteral("ErrorLevel"), EnumText(o.qrLevel, kQrLevels));
            attr(x, QStringLiteral("ShowText"), Bool(o.showText));
        }
        if (textual || barcode) {
            attr(x, QStringLiteral("Font.Charset"), QString::number(o.font.charset));
            attr(x, QStringLiteral("Font.Color"), ColorToFileValue(o.font.color));
            // The minus sign marks a pixel height: 9.75 points are 13 pixels at 96 dpi and are
            // written as -13, which readObject turns back into 9.75 points.
            attr(x, QStringLiteral("Font.Height"), QString::number(-o.font.pixelSize()));
            attr(x, QStringLiteral("Font.Name"), o.font.family);
            // The same bits as in readObject: bold and underlined give 1 + 4 = 5.
            const int style = (o.font.bold ? 1 : 0) | (o.font.italic ? 2 : 0) | (o.font.underline ? 4 : 0)
                              | (o.font.strikeOut ? 8 : 0);
            attr(x, QStringLiteral("Font.Style"), QString::number(style));
        }
        if (textual) {
            if (!o.dataSet.isEmpty()) {
                attr(x, QStringLiteral("DataSet"), o.dataSet);
                attr(x, QStringLiteral("DataSetName"), o.dataSet);
            }
            if (!o.dataField.isEmpty())
                attr(x, QStringLiteral("DataField"), o.dataField);
            if (!o.allowExpressions)
                attr(x, QStringLiteral("AllowExpressions"), Bool(false));
            // Plain text without a pattern is what the reader assumes, so the three format
            // attributes are left out then.
            if (o.format.kind != FormatKind::Text || !o.format.pattern.isEmpty()) {
                attr(x, QStringLiteral("DisplayFormat.DecimalSeparator"), o.format.decimalSeparator);
                attr(x, QStringLiteral("DisplayFormat.FormatStr"), o.format.pattern);
                attr(x, QStringLiteral("DisplayFormat.Kind"), EnumText(o.format.kind, kFormatKinds));
            }
            attr(x, QStringLiteral("HAlign"), EnumText(o.hAlign, kHAligns));
            attr(x, QStringLiteral("VAlign"), EnumText(o.vAlign, kVAligns));
            attr(x, QStringLiteral("WordWrap"), Bool(o.wordWrap));
            if (o.hideZeros)
                attr(x, QStringLiteral("HideZeros"), Bool(true));
            if (!o.clipped)
                attr(x, QStringLiteral("Clipped"), Bool(false));
            // Compared with the reader's default of 2, as the vertical gap is with 1 below, so the
            // usual gaps do not appear in the file.
            if (o.gapX != 2.0)
                attr(x, QStringLiteral("GapX"), Trimmed(o.gapX));
            if (o.gapY != 1.0)
                attr(x, QStringLiteral("GapY"), Trimmed(o.gapY));
        }
        if (textual || barcode || o.kind == ObjectKind::Shape || o.kind == ObjectKind::Picture)
            if (o.fill.isValid())
                attr(x, QStringLiteral("Color"), ColorToFileValue(o.fill));
        if (o.kind != ObjectKind::Unknown) {
            attr(x, QStringLiteral("Frame.Color"), ColorToFileValue(o.frame.color));
            attr(x, QStringLiteral("Frame.Style"), EnumText(o.frame.style, kLineStyles));
            const int typ = (o.frame.left ? 1 : 0) | (o.frame.right ? 2 : 0) | (o.frame.top ? 4 : 0)
                            | (o.frame.bottom ? 8 : 0);
            // A line always gets this attribute, with 1 in place of 0 when no side is set. For
            // other objects no attribute means no frame.
            if (typ != 0 || o.kind == ObjectKind::Line)
                attr(x, QStringLiteral("Frame.Typ"), QString::number(o.kind == ObjectKind::Line && typ == 0 ? 1 : typ));
            attr(x, QStringLiteral("Frame.Width"), Trimmed(o.frame.width));
        }
        if (o.kind == ObjectKind::Line && o.diagonal)
            attr(x, QStringLiteral("Diagonal"), Bool(true));
        if (o.kind == ObjectKind::Shape)
            attr(x, QStringLiteral("Shape"), EnumText(o.shape, kShapes));
        if (o.kind == ObjectKind::Picture) {
            attr(x, QStringLiteral("Center"), Bool(o.centered));
            attr(x, QStringLiteral("KeepAspectRatio"), Bool(o.keepAspect));
            attr(x, QStringLiteral("Stretched"), Bool(o.stretched));
            if (!o.picture.isEmpty())
                attr(x, QStringLiteral("Picture.PropData"), PictureToPropData(o.picture));
        }
        if (textual || barcode) {
            QString text = o.text;
            // In memory line breaks are a bare "\n", as NormaliseNewlines leaves them; the file
            // has "\r\n". Text that still held a "\r" would get a second one here.
            text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            attr(x, QStringLiteral("Text"), text);
        }
        writeExtras(x, {});
        for (const QString& raw : o.extraChildren)
            WriteRawElement(raw, w_);
        w_.writeEndElement();
    }

    QXmlStreamWriter w_;
};

} // namespace

QColor ColorFromFileValue(qint64 value, const QColor& fallback)
{
    // Checked before the range test below, which would otherwise answer both values with the
    // fallback and so give an object without a fill a colour.
    if (value == kColorNone || value == 0x20000000)
        return QColor();
    // Negative numbers are codes of system colours, with the index in the lowest byte. -16777201
    // is 0xFF00000F in 32 bits, so its index is 15 and the colour a light grey. Fixed colours are
    // used so that a report looks the same whatever the desktop's theme is.
    if (value < 0) {
        switch (value & 0xFF) {
        case 5:  // window background
        case 14: // highlight text
            return Qt::white;
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
            return QColor(0xA0, 0xA0, 0xA0);
        case 8:  // window text
        case 18: // button text
            return Qt::black;
        default:
            return fallback;
        }
    }
    if (value > 0xFFFFFF)
        return fallback;
    const int v = int(value);
    // Red is in the lowest byte, the other way round than in an HTML colour: 255 is red and
    // 16711680 (0xFF0000) is blue.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QString ColorToFileValue(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0)
        return QString::number(kColorNone);
    // Puts the bytes where ColorFromFileValue takes them from: red 255, green 128 and blue 0 give
    // 255 + 128 × 256 = 33023. Partial transparency is not kept.
    const qint64 v = qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
    return QString::number(v);
}

Outcome ParseTemplate(const QByteArray& xml, Template& out)
{
    if (xml.trimmed().isEmpty())
        return Outcome::failed(QStringLiteral("模板文件是空的"));
    Reader reader(xml);
    // Reader answers with an empty string on success, which becomes an ok outcome; other text
    // becomes the reason of the failure. In that case out is unchanged.
    return Outcome::failedUnlessEmpty(reader.read(out));
}

Outcome LoadTemplate(const QString& path, Template& out)
{
    if (path.isEmpty())
        return Outcome::failed(QStringLiteral("没有指定模板文件"));
    const QFileInfo info(path);
    // These checks come before opening the file so that a missing file, a folder and an oversized
    // file each get their own message.
    if (!info.exists())
        return Outcome::failed(QStringLiteral("模板文件不存在：%1").arg(path));
    if (!info.isFile())
        return Outcome::failed(QStringLiteral("模板路径不是文件：%1").arg(path));
    if (info.size() > kMaxFileBytes)
        return Outcome::failed(QStringLiteral("模板文件太大：%1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failed(QStringLiteral("无法读取模板文件：%1（%2）").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (data.trimmed().isEmpty())
        return Outcome::failed(QStringLiteral("模板文件是空的：%1").arg(path));
    // The parser knows nothing of files, so the path is added to its message here.
    if (const Outcome parsed = ParseTemplate(data, out); !parsed.isOk())
        return Outcome::failed(parsed.message() + QStringLiteral("：") + path);
    return Outcome::ok();
}

QByteArray WriteTemplate(const Template& tmpl)
{
    QByteArray out;
    Writer(&out).write(tmpl);
    return out;
}

Outcome SaveTemplate(const Template& tmpl, const QString& path)
{
    if (path.isEmpty())
        return Outcome::failed(QStringLiteral("没有指定模板文件"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failed(QStringLiteral("无法写入模板文件：%1（%2）").arg(path, file.errorString()));
    const QByteArray data = WriteTemplate(tmpl);
    // A short write counts as a failure too. Without commit the temporary file is discarded when
    // the QSaveFile goes, so the template saved before survives.
    if (file.write(data) != data.size() || !file.commit())
        return Outcome::failed(QStringLiteral("无法写入模板文件：%1（%2）").arg(path, file.errorString()));
    return Outcome::ok();
}

} // namespace report
