/*
 * Implements the template model: font and page geometry, lookup by name, building a new template,
 * and the tables that give each band kind its caption, element name and order. Lookups walk pages,
 * bands and objects in stored order, ignore case and return the first match. The pointers lead
 * into the template's own vectors, so they become invalid once elements are added or removed.
 * SetTitleText relies on this lookup, and uniqueName compares names without case to agree with it.
 */
#include "report/report_template.h"

#include <QSet>
#include <cmath>

namespace report {

QString DefaultFontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

int TextFont::pixelSize() const
{
    // One pixel is 0.75 points, so 9 pt gives 12 pixels and 10 pt gives 13.33, rounded to 13. The
    // lower limit of 1 is needed because QFont does not accept a pixel size of zero or less.
    const double px = pointSize / kPointsPerPixel;
    return std::max(1, int(std::lround(px)));
}

QFont TextFont::toFont() const
{
    // QFont has no colour, so the colour of a TextFont must be passed on separately.
    QFont f;
    QStringList families{family};
    // Qt searches the families in order for a missing glyph, so the default comes second, and only
    // when it is not already the first.
    if (family.compare(DefaultFontFamily(), Qt::CaseInsensitive) != 0)
        families << DefaultFontFamily();
    f.setFamilies(families);
    f.setPixelSize(pixelSize());
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    // Layout must not depend on the device: no hinting, design metrics.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QRectF Page::printableRectPx() const
{
    // A4 with margins of 10 mm (37.8 pixels) starts at 37.8, 37.8 and measures about 718.1 x
    // 1046.9 pixels. Margins larger than the paper give a width or height of zero, never a
    // negative one.
    const QSizeF size = paperSizePx();
    const double l = MmToPx(leftMargin), t = MmToPx(topMargin);
    const double w = size.width() - l - MmToPx(rightMargin);
    const double h = size.height() - t - MmToPx(bottomMargin);
    return QRectF(l, t, std::max(0.0, w), std::max(0.0, h));
}

ReportObject* Template::findObject(const QString& name)
{
    // Looping over non-const vectors detaches data shared with copies of the template, so a change
    // made through the returned pointer stays in this one.
    for (Page& p : pages)
        for (Band& b : p.bands)
            for (ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    return nullptr;
}

const ReportObject* Template::findObject(const QString& name) const
{
    return const_cast<Template*>(this)->findObject(name);
}

Band* Template::findBand(const QString& name)
{
    // Only band names are compared; an object of the same name is not found here.
    for (Page& p : pages)
        for (Band& b : p.bands)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return &b;
    return nullptr;
}

const Band* Template::findBand(const QString& name) const
{
    return const_cast<Template*>(this)->findBand(name);
}

QStringList Template::names() const
{
    // Page names are included too, and duplicates or empty names are kept as they are.
    QStringList out;
    for (const Page& p : pages) {
        out << p.name;
        for (const Band& b : p.bands) {
            out << b.name;
            for (const ReportObject& o : b.objects)
                out << o.name;
        }
    }
    return out;
}

QString Template::uniqueName(const QString& prefix) const
{
    // Lower-cased, because findObject and findBand ignore case and names differing only in case
    // would collide there. With memo1 and Memo3 in use, the prefix Memo yields Memo2.
    QSet<QString> used;
    for (const QString& n : names())
        used.insert(n.toLower());
    for (int i = 1;; ++i) {
        const QString candidate = prefix + QString::number(i);
        if (!used.contains(candidate.toLower()))
            return candidate;
    }
}

Template NewTemplate()
{
    // Paper, orientation and margins come from the defaults in Page; only the band is filled in
    // here.
    Template t;
    Page page;
    Band title;
    title.kind = BandKind::ReportTitle;
    // Derived from the kind so that the two cannot disagree.
    title.className = BandClassName(title.kind);
    title.name = QStringLiteral("ReportTitle1");
    title.height = 60;
    page.bands.append(title);
    t.pages.append(page);
    return t;
}

bool SetTitleText(Template& tmpl, const QString& text)
{
    ReportObject* title = tmpl.findObject(QStringLiteral("Title"));
    if (!title)
        return false;
    // The object may be hidden in the template, so setting the text alone would not be enough to
    // show it.
    title->visible = true;
    title->text = text;
    // A bound field would be shown in place of the text, so the binding is removed as well.
    title->dataSet.clear();
    title->dataField.clear();
    title->allowExpressions = false;
    return true;
}

QString BandKindCaption(BandKind kind)
{
    // Unknown leaves the switch and gets the general caption at the end.
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("报表标题");
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::ColumnHeader: return QStringLiteral("表头");
    case BandKind::MasterData: return QStringLiteral("主数据");
    case BandKind::DetailData: return QStringLiteral("明细数据");
    case BandKind::GroupHeader: return QStringLiteral("分组头");
    case BandKind::GroupFooter: return QStringLiteral("分组尾");
    case BandKind::Footer: return QStringLiteral("表尾");
    case BandKind::ColumnFooter: return QStringLiteral("栏尾");
    case BandKind::PageFooter: return QStringLiteral("页脚");
    case BandKind::ReportSummary: return QStringLiteral("报表合计");
    case BandKind::Child: return QStringLiteral("子带区");
    case BandKind::Overlay: return QStringLiteral("覆盖层");
    case BandKind::Unknown: break;
    }
    return QStringLiteral("未知带区");
}

QString BandClassName(BandKind kind)
{
    // The names do not always mirror the enum: ColumnHeader is written as TfrxHeader, while
    // ColumnFooter keeps its column part. Unknown falls back to TfrxBand.
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("TfrxReportTitle");
    case BandKind::PageHeader: return QStringLiteral("TfrxPageHeader");
    case BandKind::ColumnHeader: return QStringLiteral("TfrxHeader");
    case BandKind::MasterData: return QStringLiteral("TfrxMasterData");
    case BandKind::DetailData: return QStringLiteral("TfrxDetailData");
    case BandKind::GroupHeader: return QStringLiteral("TfrxGroupHeader");
    case BandKind::GroupFooter: return QStringLiteral("TfrxGroupFooter");
    case BandKind::Footer: return QStringLiteral("TfrxFooter");
    case BandKind::ColumnFooter: return QStringLiteral("TfrxColumnFooter");
    case BandKind::PageFooter: return QStringLiteral("TfrxPageFooter");
    case BandKind::ReportSummary: return QStringLiteral("TfrxReportSummary");
    case BandKind::Child: return QStringLiteral("TfrxChild");
    case BandKind::Overlay: return QStringLiteral("TfrxOverlay");
    case BandKind::Unknown: break;
    }
    return QStringLiteral("TfrxBand");
}

int BandOrder(BandKind kind)
{
    // Lower numbers come first. The ranks differ from the enum's order: a group header (3)
    // precedes the master data (4), and an unknown band (12) still stays ahead of the page footer
    // (13).
    switch (kind) {
    case BandKind::ReportTitle: return 0;
    case BandKind::PageHeader: return 1;
    case BandKind::ColumnHeader: return 2;
    case BandKind::GroupHeader: return 3;
    case BandKind::MasterData: return 4;
    case BandKind::DetailData: return 5;
    case BandKind::Child: return 6;
    case BandKind::GroupFooter: return 7;
    case BandKind::Footer: return 8;
    case BandKind::ReportSummary: return 9;
    case BandKind::ColumnFooter: return 10;
    case BandKind::Overlay: return 11;
    case BandKind::Unknown: return 12;
    case BandKind::PageFooter: return 13;
    }
    return 12;
}

} // namespace report
