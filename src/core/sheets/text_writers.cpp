// The text formats of the export: tab-separated text, HTML and XML Spreadsheet 2003.
//
// A spreadsheet opening a separated text file or an HTML table reads each
// cell as if it were typed: "=..." becomes a live formula and "0571..." a
// number without its zero. So a text cell (never a number cell: -5 stays a
// number) that begins with = + - @, a tab or a carriage return, or that would
// be read as a number or a date, is written with a leading apostrophe in CSV
// and TXT, the usual mark of a text cell. HTML marks every text cell as text
// for spreadsheets (mso-number-format "\@") and puts the apostrophe only
// before formula-like text, so that a browser shows numbers-as-text unchanged.

#include "core/sheets/export_support.h"
#include "core/sheets/sheet_export.h"

#include <QRegularExpression>

using namespace sheets_detail;

namespace {

// Turns a SheetTable into a text, HTML or XML workbook file, building one row at a time in a
// string and handing it to a BufferedSaveFile. The public writers share one order of steps: check
// the table's shape, open the file, write the captions, write the rows, finish. A shape problem is
// a refusal and a file problem a failure. The separated and HTML formats write each cell as
// displayed text, so they need the apostrophe guards. The XML format states each cell's type
// instead, and splits a long table over several worksheets.
constexpr int kXmlMaxColumns = 16384;
constexpr qsizetype kXmlRowsPerSheet = 1048576 - 1; // besides the captions

// A field of a separated text file: quoted, its quotes doubled, when it holds
// the separator, a line break or a quote.
QString SeparatedField(const QString& text, QChar separator)
{
    bool quote = false;
    for (const QChar c : text) {
        if (c == separator || c == u'\n' || c == u'\r' || c == u'"') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    // The inner quotes are doubled before the outer pair goes on, otherwise the outer pair would
    // be doubled too. The field 5" pipe (a text holding one quote) becomes "5"" pipe".
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

// Escapes the five characters of markup and writes line breaks as `lineBreak`
// (a CR LF pair is one break) and tabs as `tab`.
QString EscapeMarkup(const QString& raw, QStringView lineBreak, QStringView tab)
{
    // The loop's index and its look-ahead must refer to this cleaned text, not to raw, since
    // cleaning may change the length.
    const QString text = XmlSafeText(raw);
    QString out;
    out.reserve(text.size() + 16);
    // One pass over the source, so the & of an entity just added is not escaped again: < gives
    // &lt; and never &amp;lt;. The lineBreak and tab arguments are added as they are, which is why
    // "<br>" can stay markup.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        case u'\t': out += tab; break;
        case u'\r':
            // Steps over the LF of a pair, so "a\r\nb" gets one break. The size test covers a CR
            // as the last character; a lone CR still gives a break.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += lineBreak;
            break;
        case u'\n': out += lineBreak; break;
        default: out += c;
        }
    }
    return out;
}

// Text a spreadsheet would take for a formula.
bool LooksLikeFormula(const QString& text)
{
    // front() must not be called on an empty string.
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// Text a spreadsheet would turn into a number or a date: "05710001", "1e5",
// "12.5%", " 42 ", "2024-01-05", "3/4".
bool LooksLikeNumber(const QString& text)
{
    // The first alternative is a number: sign, digits with a point or comma, exponent, percent.
    // The second is a date or fraction of two or three groups, so "2024-01-05" matches as 2024,
    // 01, 05 and "3/4" as two groups. "0571-88001122" matches neither, because only two digits may
    // follow the first dash. The expression is static so that it is compiled once and not for each
    // cell.
    static const QRegularExpression number(QStringLiteral(
        R"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?%?\s*$|^\s*\d{1,4}[-/.]\d{1,2}([-/.]\d{1,4})?\s*$)"));
    return number.match(text).hasMatch();
}

// A text cell of a separated text file: what a spreadsheet shows as the text itself.
QString SpreadsheetText(const QString& text)
{
    // "05710001" becomes "'05710001", while "Pipe 20" passes unchanged. Only cells of type Text
    // and captions may come here: a number cell would match the pattern and turn into text.
    return LooksLikeFormula(text) || LooksLikeNumber(text) ? u'\'' + text : text;
}

// The break becomes a real <br> element, since a browser shows a plain line break in a table cell
// as a space.
QString HtmlText(const QString& text)
{
    return EscapeMarkup(text, u"<br>", u"&#9;");
}

// Breaks and tabs go out as character references because the result is also used inside an
// attribute, the sheet name, where an XML parser turns a literal break or tab into a space.
QString XmlText(const QString& text)
{
    return EscapeMarkup(text, u"&#10;", u"&#9;");
}

QString XmlNumber(double value)
{
    // Negative zero also compares equal to 0, so it is written "0" and not "-0".
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the same double: 0.1 stays "0.1". QString::number
    // ignores the user's locale, so the decimal separator is a point, as XML requires.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Style id of a column's cells in the XML workbook ("" for none).
QString XmlStyleId(const SheetColumnKind& kind, SheetCell::Type type)
{
    // The ids returned must be defined in the Styles block of WriteXml. The condition for "n" plus
    // decimals is the same as the one that gathers decimalStyles there; change both together, or a
    // cell will name a style the file does not have.
    switch (type) {
    case SheetCell::Type::Date: return QStringLiteral("d");
    case SheetCell::Type::DateTime: return QStringLiteral("dt");
    case SheetCell::Type::Number:
        if (kind.type == SheetValueType::Number && kind.decimals >= 0)
            return QStringLiteral("n%1").arg(kind.decimals);
        return {};
    default: return {};
    }
}

QString NumberFormatCode(int decimals)
{
    // 2 gives "0.00" and 0 gives "0", without a trailing point.
    return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
}

// UTF-8 with a byte-order mark, one line of captions, CR LF after each line.
Outcome WriteSeparated(const QString& path, const SheetTable& table, QChar separator, const QString& formatName)
{
    // INT_MAX means that the format itself sets no limit on columns. The check runs before the
    // file is opened, so a refused table leaves the target path alone.
    if (QString shape = CheckTableShape(table, INT_MAX, formatName); !shape.isEmpty())
        return Outcome::refused(shape);
    BufferedSaveFile file(path);
    if (QString error = file.open(); !error.isEmpty())
        return Outcome::failed(error);

    // Without the mark Excel may read the file in the system's code page and garble the Chinese
    // text.
    file.write(QByteArray("\xEF\xBB\xBF"));
    QStringList fields;
    // Captions have no cell type and count as text, so they all take the apostrophe test.
    for (const QString& caption : table.captions)
        fields.append(SeparatedField(SpreadsheetText(caption), separator));
    file.write(fields.join(separator) + QStringLiteral("\r\n"));

    // The captions set the width of every line; CellAt is asked for each column up to that count.
    const int columns = int(table.captions.size());
    QString line;
    for (int r = 0; r < table.rows.size(); ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            // The separator goes before each cell but the first, so every line has the same number
            // of fields, also when its last cells are empty.
            if (c > 0)
                line += separator;
            const SheetCell cell = CellAt(table, r, c);
            const QString text = SheetCellText(KindAt(table, c), cell);
            // The apostrophe is added first and the quoting done last, so the apostrophe lands
            // inside the quotes: the CSV text =A,B becomes "'=A,B". A number cell skips the
            // apostrophe, so -5 remains a number.
            line += SeparatedField(cell.type == SheetCell::Type::Text ? SpreadsheetText(text) : text, separator);
        }
        line += QStringLiteral("\r\n");
        file.write(line);
    }
    // The single writes return nothing that is looked at here; the text from finish() decides
    // between success and failure.
    return Outcome::failedUnlessEmpty(file.finish());
}

} // namespace

// With the tab as separator, a cell holding a tab is quoted, and one starting with a tab gets the
// apostrophe as well.
Outcome WriteTxt(const QString& path, const SheetTable& table)
{
    return WriteSeparated(path, table, u'\t', QStringLiteral("文本"));
}

Outcome WriteCsv(const QString& path, const SheetTable& table)
{
    return WriteSeparated(path, table, u',', QStringLiteral("CSV"));
}

// Writes one table with a style sheet in its head; the class given to each cell picks its
// alignment and, for text, the text format a spreadsheet obeys.
Outcome WriteHtml(const QString& path, const SheetTable& table)
{
    if (QString shape = CheckTableShape(table, INT_MAX, QStringLiteral("HTML")); !shape.isEmpty())
        return Outcome::refused(shape);
    BufferedSaveFile file(path);
    if (QString error = file.open(); !error.isEmpty())
        return Outcome::failed(error);

    // The title is escaped before it is put into the template. An untitled table takes the name
    // SheetNameForTitle gives for an empty title.
    const QString title = HtmlText(table.title.isEmpty() ? SheetNameForTitle(table.title) : table.title);
    file.write(QStringLiteral(
                   "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>%1</title>\r\n"
                   "<style>\r\n"
                   "table{border-collapse:collapse;font-family:\"宋体\",SimSun,sans-serif;font-size:12px}\r\n"
                   "th,td{border:1px solid #a0a0a0;padding:2px 6px;vertical-align:top}\r\n"
                   "th{background:#e8e8e8;font-weight:bold}\r\n"
                   "td.n{text-align:right}\r\n"
                   "td.b{text-align:center}\r\n"
                   "td.t{mso-number-format:\"\\@\"}\r\n"
                   "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>")
                   .arg(title));
    for (const QString& caption : table.captions)
        file.write(QStringLiteral("<th>") + HtmlText(LooksLikeFormula(caption) ? u'\'' + caption : caption)
                   + QStringLiteral("</th>"));
    file.write("</tr>\r\n</thead>\r\n<tbody>\r\n");

    const int columns = int(table.captions.size());
    QString line;
    for (int r = 0; r < table.rows.size(); ++r) {
        line = QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            const SheetColumnKind kind = KindAt(table, c);
            const SheetCell cell = CellAt(table, r, c);
            // The classes n, b and t belong to the style sheet above. Dates, date-times and empty
            // cells take the plain cell.
            if (cell.type == SheetCell::Type::Number)
                line += QStringLiteral("<td class=\"n\">");
            else if (cell.type == SheetCell::Type::Boolean)
                line += QStringLiteral("<td class=\"b\">");
            else if (cell.type == SheetCell::Type::Text)
                line += QStringLiteral("<td class=\"t\">");
            else
                line += QStringLiteral("<td>");
            const QString text = SheetCellText(kind, cell);
            // The test looks at the cell type first, so a number cell -5 stays as it is. The
            // apostrophe goes on before escaping: the text =A1<3 is written &#39;=A1&lt;3.
            // "05710001" needs no apostrophe, as class t already keeps its zero.
            line += HtmlText(cell.type == SheetCell::Type::Text && LooksLikeFormula(text) ? u'\'' + text : text);
            line += QStringLiteral("</td>");
        }
        line += QStringLiteral("</tr>\r\n");
        file.write(line);
    }
    file.write("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return Outcome::failedUnlessEmpty(file.finish());
}

// Each value is written with its ss:Type, so a text such as "=1+1" is a String and needs no
// apostrophe. The styles must come before the worksheets that refer to them.
Outcome WriteXml(const QString& path, const SheetTable& table)
{
    if (QString shape = CheckTableShape(table, kXmlMaxColumns, QStringLiteral("XML")); !shape.isEmpty())
        return Outcome::refused(shape);
    BufferedSaveFile file(path);
    if (QString error = file.open(); !error.isEmpty())
        return Outcome::failed(error);

    const int columns = int(table.captions.size());
    // The element is left open on purpose: the template closes it with "/>" for the default style
    // and adds the bold attribute first for the captions. One arg() fills both places.
    const QString font = QStringLiteral("<Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"11\"");
    file.write(QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                   "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
                   " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
                   " xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
                   " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
                   " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
                   " <Styles>\r\n"
                   "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">%1/></Style>\r\n"
                   "  <Style ss:ID=\"h\">%1 ss:Bold=\"1\"/></Style>\r\n"
                   "  <Style ss:ID=\"d\"><NumberFormat ss:Format=\"yyyy\\-mm\\-dd\"/></Style>\r\n"
                   "  <Style ss:ID=\"dt\"><NumberFormat ss:Format=\"yyyy\\-mm\\-dd\\ hh:mm:ss\"/></Style>\r\n")
                   .arg(font));
    // Collects each number of decimals once, because a style id may be defined only once. Columns
    // with 2, 0 and 2 decimals give the styles n2 and n0.
    QVector<int> decimalStyles;
    for (int c = 0; c < columns; ++c) {
        const SheetColumnKind kind = KindAt(table, c);
        if (kind.type == SheetValueType::Number && kind.decimals >= 0 && !decimalStyles.contains(kind.decimals))
            decimalStyles.append(kind.decimals);
    }
    for (int decimals : decimalStyles)
        file.write(QStringLiteral("  <Style ss:ID=\"n%1\"><NumberFormat ss:Format=\"%2\"/></Style>\r\n")
                       .arg(decimals)
                       .arg(NumberFormatCode(decimals)));
    file.write(" </Styles>\r\n");

    const QVector<int> widths = SheetColumnWidths(table);
    // Each part becomes a worksheet of its own, with a name from names and with the column widths
    // and captions repeated.
    const int parts = SheetPartCount(table.rows.size(), kXmlRowsPerSheet);
    const QStringList names = SheetNamesForParts(table.title, parts);
    QString line;
    for (int part = 0; part < parts; ++part) {
        file.write(QStringLiteral(" <Worksheet ss:Name=\"%1\">\r\n  <Table>\r\n").arg(XmlText(names[part])));
        // ss:Width is in points, and one unit of width is taken as 6 points: a width of 10 becomes
        // 60.
        for (int c = 0; c < columns; ++c)
            file.write(QStringLiteral("   <Column ss:Width=\"%1\"/>\r\n").arg(widths[c] * 6));
        line = QStringLiteral("   <Row>");
        for (const QString& caption : table.captions)
            line += QStringLiteral("<Cell ss:StyleID=\"h\"><Data ss:Type=\"String\">") + XmlText(caption)
                + QStringLiteral("</Data></Cell>");
        line += QStringLiteral("</Row>\r\n");
        file.write(line);

        // With 1048580 records, part 0 takes records 0 to 1048574 and part 1 the remaining five,
        // from 1048575.
        const qsizetype first = part * kXmlRowsPerSheet;
        const qsizetype last = std::min<qsizetype>(table.rows.size(), first + kXmlRowsPerSheet);
        for (qsizetype r = first; r < last; ++r) {
            line = QStringLiteral("   <Row>");
            // Empty cells are left out, and the next written cell then states its 1-based column.
            // With values in A, D and E only, D gets ss:Index="4" and E needs none. A wholly empty
            // record still writes its Row element, so the rows below keep their place.
            bool skipped = false;
            for (int c = 0; c < columns; ++c) {
                const SheetColumnKind kind = KindAt(table, c);
                const SheetCell cell = CellAt(table, int(r), c);
                if (cell.type == SheetCell::Type::Empty) {
                    skipped = true;
                    continue;
                }
                // The tag stays open for the optional index and style attributes; the ">" that
                // begins each Data string below closes it.
                line += QStringLiteral("<Cell");
                if (skipped)
                    line += QStringLiteral(" ss:Index=\"%1\"").arg(c + 1);
                skipped = false;
                const QString style = XmlStyleId(kind, cell.type);
                if (!style.isEmpty())
                    line += QStringLiteral(" ss:StyleID=\"") + style + u'"';
                switch (cell.type) {
                case SheetCell::Type::Number:
                    line += QStringLiteral("><Data ss:Type=\"Number\">") + XmlNumber(cell.number);
                    break;
                case SheetCell::Type::Date:
                case SheetCell::Type::DateTime:
                    // The format's DateTime type wants date and time joined by T, for plain dates
                    // too. The style, d or dt, decides whether the time is shown.
                    line += QStringLiteral("><Data ss:Type=\"DateTime\">")
                        + SheetDateText(cell.date) + u'T' + cell.time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(".000");
                    break;
                case SheetCell::Type::Boolean:
                    line += QStringLiteral("><Data ss:Type=\"Boolean\">") + (cell.flag ? u'1' : u'0');
                    break;
                // Only Text arrives here, since empty cells have left the loop above.
                default:
                    line += QStringLiteral("><Data ss:Type=\"String\">") + XmlText(cell.text);
                    break;
                }
                line += QStringLiteral("</Data></Cell>");
            }
            line += QStringLiteral("</Row>\r\n");
            file.write(line);
        }
        file.write("  </Table>\r\n </Worksheet>\r\n");
    }
    file.write("</Workbook>\r\n");
    return Outcome::failedUnlessEmpty(file.finish());
}
