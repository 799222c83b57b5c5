// Reading and writing .fr3 templates: the shipped samples, the common shape
// of such files, round trips and files that cannot be used.
#include "report/template_xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

QString SamplePath(const char* name)
{
    // VELTRIM_SQL_DIR has to be a string literal macro, because it is joined to the rest of the
    // path at compile time.
    return QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/") + QLatin1String(name);
}

// A template as another designer might have written it: older text attribute,
// system colours, attributes and elements this program does not know.
const char* kForeign = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.1" ScriptLanguage="PascalScript" ReportOptions.Author="shop">
  <Datasets><item DataSet="frxDBDataset1" DataSetName="frxDBDataset1"/></Datasets>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="241" PaperHeight="93" PaperSize="256" Orientation="poLandscape"
                  LeftMargin="5" RightMargin="6" TopMargin="7" BottomMargin="8" Columns="1">
    <TfrxReportTitle Name="ReportTitle1" Height="60" Left="0" Top="18.9" Width="850">
      <TfrxMemoView Name="Title" Left="10" Top="2" Width="300" Height="24" Visible="False"
                    Font.Charset="134" Font.Color="-16777208" Font.Height="-16" Font.Name="宋体" Font.Style="3"
                    Frame.Typ="9" Frame.Width="2" Frame.Style="fsDash" HAlign="haRight" VAlign="vaBottom"
                    Color="255" WordWrap="False" ParentFont="False" Memo.UTF8W="第一行&#13;&#10;第二行">
        <Formats><item/></Formats>
      </TfrxMemoView>
      <TfrxLineView Name="Line1" Left="0" Top="30" Width="200" Height="0" Frame.Color="16711680" Frame.Width="3"/>
      <TfrxBarCodeView Name="BarCode1" Left="400" Top="0" Width="80" Height="40" Expression="1234"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="850" DataSet="frxDBDataset2" DataSetName="frxDBDataset2" RowCount="0">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="100" Height="20" DataField="名称" DataSet="frxDBDataset2"
                    DataSetName="frxDBDataset2" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric" Text=""/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

} // namespace

// A failed ASSERT leaves the whole test function, not just the loop pass, so a sample that does
// not load also skips the one after it.
TEST(TemplateXml, SamplesOpenWithTheirPaperAndTitle)
{
    struct Case {
        const char* file;
        double width, height;
        const char* dataBandSet; // data set of the first data band, "" when none
    };
    const Case cases[] = {{"Sample_Receipt_Y.fr3", 241, 140, "frxDBDataset2"}, {"Sample_Receipt_N.fr3", 241, 93, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Template t;
        // message() is empty on success. Comparing the text instead of a flag makes a failure
        // print the reason for it.
        ASSERT_EQ(LoadTemplate(SamplePath(c.file), t).message(), QString());
        ASSERT_EQ(t.pages.size(), 1);
        EXPECT_DOUBLE_EQ(t.pages[0].paperWidth, c.width);
        EXPECT_DOUBLE_EQ(t.pages[0].paperHeight, c.height);
        ASSERT_NE(t.findObject("Title"), nullptr);
        EXPECT_NE(t.findObject("title"), nullptr) << "names are found ignoring case";
        // Stays empty when the page has no MasterData band, which matches the "" of
        // Sample_Receipt_N.fr3: a null and an empty QString compare equal.
        QString dataSet;
        for (const Band& b : t.pages[0].bands)
            if (b.kind == BandKind::MasterData)
                dataSet = b.dataSet;
        EXPECT_EQ(dataSet, QString::fromUtf8(c.dataBandSet));
    }
}

TEST(TemplateXml, ReadsTheCommonShapeOfForeignFiles)
{
    Template t;
    ASSERT_EQ(ParseTemplate(kForeign, t).message(), QString());
    // The TfrxDataPage stands first in kForeign, yet index 0 must be the TfrxReportPage: data
    // pages may not be counted among the pages.
    const Page& p = t.pages.at(0);
    EXPECT_TRUE(p.landscape);
    EXPECT_DOUBLE_EQ(p.leftMargin, 5);
    EXPECT_DOUBLE_EQ(p.bottomMargin, 8);
    ASSERT_EQ(p.bands.size(), 2);
    EXPECT_EQ(p.bands[0].kind, BandKind::ReportTitle);
    EXPECT_EQ(p.bands[1].kind, BandKind::MasterData);
    EXPECT_EQ(p.bands[1].dataSet, "frxDBDataset2");

    const ReportObject* title = t.findObject("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->visible);
    // The file holds the break as the character references for CR and LF; the loaded text must
    // have a single \n, so line ends are normalised while reading.
    EXPECT_EQ(title->text, "第一行\n第二行");
    EXPECT_EQ(title->font.family, "宋体");
    // Font.Height="-16" is a height in pixels with a minus sign. At 96 dpi that makes 16 * 72 / 96
    // = 12 points, the value expected on the next line.
    EXPECT_EQ(title->font.pixelSize(), 16);
    EXPECT_DOUBLE_EQ(title->font.pointSize, 12);
    // Font.Style="3" is a sum of bits: 1 for bold and 2 for italic.
    EXPECT_TRUE(title->font.bold);
    EXPECT_TRUE(title->font.italic);
    // -16777208 is 0xFF000008. The high byte marks a system colour and the 8 is its index, so the
    // number must not be split into red, green and blue.
    EXPECT_EQ(title->font.color, QColor(Qt::black)) << "system window text colour";
    // Frame.Typ="9" is 1 + 8, so two sides are drawn, left and bottom. The bits 2 and 4 are off,
    // and the next line checks that right and top stay without a frame.
    EXPECT_TRUE(title->frame.left && title->frame.bottom);
    EXPECT_FALSE(title->frame.top || title->frame.right);
    EXPECT_EQ(title->frame.style, LineStyle::Dash);
    EXPECT_EQ(title->hAlign, HAlign::Right);
    EXPECT_EQ(title->vAlign, VAlign::Bottom);
    // 255 is 0x0000FF with red in the lowest byte, so it gives pure red; read as RGB it would be
    // blue. Line1 below checks the other end: 16711680 is 0xFF0000 and must give blue.
    EXPECT_EQ(title->fill, QColor(255, 0, 0)) << "colours are stored as 0x00BBGGRR";
    EXPECT_FALSE(title->wordWrap);

    const ReportObject* line = t.findObject("Line1");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, ObjectKind::Line);
    EXPECT_EQ(line->frame.color, QColor(0, 0, 255));
    // An element of a type the program does not know still becomes an object that can be found by
    // name, with kind Unknown; it is not dropped.
    EXPECT_EQ(t.findObject("BarCode1")->kind, ObjectKind::Unknown);
    const ReportObject* memo = t.findObject("Memo1");
    EXPECT_EQ(memo->dataField, "名称");
    EXPECT_EQ(memo->format.kind, FormatKind::Number);
    EXPECT_EQ(memo->format.pattern, "%2.2f");
}

// Covers the attributes and elements that have no field of their own in the template: they must
// come through a read and a write unchanged.
TEST(TemplateXml, WritingKeepsWhatItDoesNotUnderstand)
{
    Template t;
    ASSERT_EQ(ParseTemplate(kForeign, t).message(), QString());
    const QByteArray written = WriteTemplate(t);
    for (const char* kept : {"ScriptLanguage=\"PascalScript\"", "ReportOptions.Author=\"shop\"", "<TfrxDataPage",
                             "Columns=\"1\"", "ParentFont=\"False\"", "<Formats>", "<TfrxBarCodeView",
                             "Expression=\"1234\""})
        EXPECT_TRUE(written.contains(kept)) << kept;
    // Writing what was read gives the same text again: nothing drifts on each save.
    Template again;
    ASSERT_EQ(ParseTemplate(written, again).message(), QString());
    // The second text is compared with the first written one, not with kForeign. The writer may
    // therefore tidy up a foreign file once, but from then on its output must be stable.
    EXPECT_EQ(WriteTemplate(again), written);
}

TEST(TemplateXml, SaveAndLoadGiveTheSameTemplate)
{
    QTemporaryDir dir;
    for (const char* file : {"Sample_Receipt_Y.fr3", "Sample_Receipt_N.fr3"}) {
        SCOPED_TRACE(file);
        Template t;
        ASSERT_EQ(LoadTemplate(SamplePath(file), t).message(), QString());
        // In an XML attribute the quote, < and & need escaping, and a raw line break would be read
        // back as a space. This text fails the round trip if one of them is written as it stands.
        t.findObject("Title")->text = "新的 \"抬头\" <&>\n第二行";
        const QString path = dir.filePath(file);
        ASSERT_EQ(SaveTemplate(t, path).message(), QString());
        Template back;
        ASSERT_EQ(LoadTemplate(path, back).message(), QString());
        EXPECT_EQ(back.findObject("Title")->text, t.findObject("Title")->text);
        // Comparing the written form covers everything WriteTemplate puts out, not only the title
        // changed above.
        EXPECT_EQ(WriteTemplate(back), WriteTemplate(t));
    }
}

TEST(TemplateXml, UnusableFilesGiveAReasonAndLeaveTheTemplateAlone)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope at the return, so the data is on disk before
    // LoadTemplate opens the path.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return dir.filePath(name);
    };
    // 20000 nested elements that are never closed. A reader that calls itself for each level would
    // go that deep before it met the missing end tags; the expected result is an ordinary format
    // error.
    QByteArray deep = "<TfrxReport><TfrxReportPage>";
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    struct Case {
        QString path;
        // Only a part is compared, so a message may carry further details such as a position.
        const char* expected; // part of the reason
    };
    // The write() calls run while this array is built, so the files exist before the loop starts;
    // missing.fr3 is only named, never written. The binary case passes its length because the data
    // begins with a NUL byte, at which a plain C string would end and leave an empty file.
    // twice.fr3 is a complete template followed by a second root element, which XML does not
    // allow.
    const Case cases[] = {
        {dir.filePath("missing.fr3"), "不存在"},
        {QString(), "没有指定"},
        {dir.path(), "不是文件"},
        {write("empty.fr3", ""), "空的"},
        {write("blank.fr3", "  \r\n\t "), "空的"},
        {write("text.fr3", "这不是报表"), "格式错误"},
        {write("binary.fr3", QByteArray("\x00\x01\xFF\xFEobject frxReport1", 22)), "格式错误"},
        {write("truncated.fr3", QByteArray(kForeign).left(900)), "格式错误"},
        {write("mismatch.fr3", "<TfrxReport><TfrxReportPage></TfrxReport>"), "格式错误"},
        {write("root.fr3", "<html><body/></html>"), "不是报表模板文件"},
        {write("nopage.fr3", "<TfrxReport Version=\"6\"><Datasets/></TfrxReport>"), "没有报表页"},
        {write("deep.fr3", deep), "格式错误"},
        {write("twice.fr3", QByteArray(kForeign) + "<TfrxReport/>"), "格式错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Template t = NewTemplate();
        // A marker to show that LoadTemplate changes its output only on success: a file that fails
        // halfway, like truncated.fr3, must not leave a partly filled template behind.
        t.pages[0].name = "Untouched";
        const QString error = LoadTemplate(c.path, t).message();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
        EXPECT_EQ(t.pages.at(0).name, "Untouched");
    }
}

// A bad number spoils only its own attribute: parsing as a whole must succeed, and each checked
// value must end up in a usable range. The band height, Frame.Typ="x" and the picture data have no
// check of their own; they only must not make the parse fail.
TEST(TemplateXml, OddValuesAreClampedInsteadOfTrusted)
{
    const char* odd = R"(<TfrxReport><TfrxReportPage PaperWidth="nan" PaperHeight="-5" LeftMargin="1e308">
      <TfrxMasterData Name="M" Height="inf" RowCount="99999999999">
        <TfrxMemoView Name="A" Left="1e300" Width="-40" Height="abc" Font.Height="-99999999" Color="99999999999" Frame.Typ="x"/>
        <TfrxPictureView Name="P" Picture.PropData="zz0954506E67"/>
      </TfrxMasterData></TfrxReportPage></TfrxReport>)";
    Template t;
    ASSERT_EQ(ParseTemplate(odd, t).message(), QString());
    const Page& p = t.pages[0];
    EXPECT_DOUBLE_EQ(p.paperWidth, 210) << "unreadable numbers fall back to the default";
    // -5 was readable as a number, so it is only held to the lower limit, unlike the "nan" above.
    EXPECT_GE(p.paperHeight, 1);
    EXPECT_LE(p.leftMargin, 5000);
    // 99999999999 does not fit in 32 bits, so the limit has to be applied without the value
    // wrapping around first.
    EXPECT_LE(p.bands[0].rowCount, 100000);
    const ReportObject* a = t.findObject("A");
    EXPECT_GE(a->rect.width(), 0);
    EXPECT_LE(a->rect.left(), 1e6);
    EXPECT_LE(a->font.pointSize, 1000);
    EXPECT_FALSE(a->fill.isValid()) << "an impossible colour is no colour";
}
