// The report designer without a screen: moving and resizing with keys and
// mouse on the grid, dropping fields, properties, undo, saving and the check.
#include "report/nested_sum_template.h"
#include "ui/printing/property_panel.h"
#include "ui/printing/report_designer.h"

#include "report/template_xml.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Opens a private copy of a sample template in a visible designer for each test. The tests then
// act on the canvas, the panels or the document, and compare the document or the saved file.
class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("style.fr3");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_N.fr3"), path));
        // QFile::copy carries over the permissions of the source, so a read-only sample would give
        // a copy that the saving tests could not write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // An empty message stands for success throughout these tests.
        ASSERT_EQ(designer.openFile(path).message(), QString());
        designer.resize(1300, 800);
        designer.show();
        doc = designer.document();
    }

    // Looks through the bands of the current page and gives the position as band and object index,
    // or a default ObjectRef if the name is absent. The position holds only until bands or objects
    // are inserted or removed before it, so look the name up again after such a change.
    ObjectRef find(const QString& name) const
    {
        const Page& p = doc->page();
        for (int b = 0; b < p.bands.size(); ++b)
            for (int o = 0; o < p.bands[b].objects.size(); ++o)
                if (p.bands[b].objects[o].name == name)
                    return {b, o};
        return {};
    }
    // The name must exist on the current page, as the object found is dereferenced directly.
    QRectF rectOf(const QString& name) const { return doc->object(find(name))->rect; }

    // Declared before the designer, so it is destroyed after it and the folder outlives the
    // designer that has the file open.
    QTemporaryDir dir;
    QString path;
    ReportDesigner designer;
    DesignDocument* doc = nullptr;
};

} // namespace

TEST_F(Designer, ArrowKeysMoveAndResizeByTheGridAndUndoTakesItBack)
{
    const QRectF start = rectOf("Customer");
    doc->select({find("Customer")});
    DesignCanvas* canvas = designer.canvas();
    const double g = doc->gridPx();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRectF expected; // relative to the start
    };
    // Plain arrows move by one grid step, Ctrl by one pixel, and Shift changes the size. The
    // expected rectangles add up: after Right, Down and Ctrl+Left the object stands g - 1 to the
    // right of its start and g below it.
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, start.translated(g, 0)},
        {Qt::Key_Down, Qt::NoModifier, start.translated(g, g)},
        {Qt::Key_Left, Qt::ControlModifier, start.translated(g - 1, g)},
        {Qt::Key_Right, Qt::ShiftModifier, start.translated(g - 1, g).adjusted(0, 0, g, 0)},
        {Qt::Key_Down, Qt::ShiftModifier, start.translated(g - 1, g).adjusted(0, 0, g, g)},
    };
    for (const Step& s : steps) {
        QTest::keyClick(canvas, s.key, s.mods);
        const QRectF r = rectOf("Customer");
        EXPECT_NEAR(r.left(), s.expected.left(), 1e-6);
        EXPECT_NEAR(r.top(), s.expected.top(), 1e-6);
        EXPECT_NEAR(r.width(), s.expected.width(), 1e-6);
        EXPECT_NEAR(r.height(), s.expected.height(), 1e-6);
    }
    EXPECT_TRUE(doc->isModified());
    while (doc->undoStack()->canUndo())
        doc->undoStack()->undo();
    // Compared exactly, without a tolerance: undo has to bring back the stored rectangle. The
    // document must also count as unmodified again once the stack is fully undone.
    EXPECT_EQ(rectOf("Customer"), start);
    EXPECT_FALSE(doc->isModified());
}

TEST_F(Designer, MouseDragMovesOntoTheGrid)
{
    DesignCanvas* canvas = designer.canvas();
    const QRectF start = rectOf("PayMethod");
    const QPoint from = canvas->objectRect(find("PayMethod")).center().toPoint();
    const QPoint to = from + QPoint(23, 9);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // Built by hand so that the event reports the left button as held, which makes it a drag; the
    // button argument is NoButton because a move presses nothing itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    const QRectF r = rectOf("PayMethod");
    const double g = doc->gridPx();
    // The tiny offset guards against an edge lying a hair below a grid line, where fmod would give
    // almost g instead of almost 0.
    EXPECT_NEAR(std::fmod(r.left() + 1e-9, g), 0, 1e-6) << "left edge on the grid";
    // Mouse distances are canvas pixels, so they are divided by the zoom to compare with the
    // template. Snapping may shift the result, hence the tolerance of one grid step.
    EXPECT_NEAR(r.left() - start.left(), 23 / canvas->zoom(), g);
    EXPECT_NEAR(r.top() - start.top(), 9 / canvas->zoom(), g);
    EXPECT_EQ(r.size(), start.size());
    EXPECT_EQ(doc->undoStack()->count(), 1) << "one drag, one undo step";
}

TEST_F(Designer, DroppedFieldsBecomeTextObjects)
{
    DesignCanvas* canvas = designer.canvas();
    const int band = 0;
    const QRectF bandRect = canvas->bandRect(band);
    // The offset (200, 190) is in template units and is scaled to the canvas for the drop; the new
    // object's left edge is then expected at 200 snapped to the grid.
    const QPointF at = bandRect.topLeft() + QPointF(200, 190) * canvas->zoom();
    const int before = int(doc->page().bands[band].objects.size());
    ASSERT_TRUE(canvas->dropText("[frxDBDataset1.\"联系人\"]", at));
    ASSERT_EQ(doc->page().bands[band].objects.size(), before + 1);
    const ReportObject& o = doc->page().bands[band].objects.last();
    EXPECT_EQ(o.text, "[frxDBDataset1.\"联系人\"]");
    EXPECT_NEAR(o.rect.left(), doc->snapped(200), 1e-6);
    EXPECT_EQ(doc->selection().size(), 1);
    EXPECT_FALSE(canvas->dropText("[x]", QPointF(5, 5))) << "outside every band";

    // Double-clicking a field inserts it into the selected text.
    QTreeWidget* fields = designer.fieldList();
    QTreeWidgetItem* customer = fields->findItems("客户名称", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(customer, nullptr);
    // The tree item keeps the text to insert under UserRole + 1. insertText is called directly in
    // place of the double-click and adds to the object that the drop left selected.
    designer.insertText(customer->data(0, Qt::UserRole + 1).toString());
    EXPECT_EQ(doc->page().bands[band].objects.last().text, "[frxDBDataset1.\"联系人\"][frxDBDataset1.\"客户名称\"]");
    EXPECT_FALSE(fields->findItems("AmtToCN", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
}

TEST_F(Designer, PropertiesInMillimetresAndSaving)
{
    // The property panel works on the selection, so the object is selected before its width is
    // set.
    doc->select({find("Remark")});
    auto* width = designer.findChild<QDoubleSpinBox*>("propWidth");
    ASSERT_NE(width, nullptr);
    // The spin box takes millimetres while the template keeps pixels, so 50 has to arrive as
    // MmToPx(50).
    width->setValue(50);
    EXPECT_NEAR(rectOf("Remark").width(), MmToPx(50), 1e-6);

    designer.addBand(BandKind::PageHeader);
    // The new band lands at index 1, directly after the title, and moves the later bands down by
    // one.
    EXPECT_EQ(doc->page().bands[1].kind, BandKind::PageHeader) << "a page header goes below the report title";
    ASSERT_EQ(designer.save().message(), QString());
    EXPECT_FALSE(doc->isModified());
    Template saved;
    ASSERT_EQ(LoadTemplate(path, saved).message(), QString());
    // Comparing the written forms covers the whole template, not just the width changed above.
    EXPECT_EQ(WriteTemplate(saved), WriteTemplate(doc->tmpl()));
    // The wider tolerance leaves room for the rounding of a number written to the file as text and
    // read back.
    EXPECT_NEAR(saved.findObject("Remark")->rect.width(), MmToPx(50), 1e-3);

    // The folder does not exist, so the save must fail. The width change before it makes the
    // document modified, and the failed save must leave it so.
    designer.setTemplate(doc->tmpl(), "/nonexistent-folder/style.fr3");
    doc->select({find("Remark")});
    width->setValue(60);
    const Outcome unwritable = designer.save();
    EXPECT_EQ(unwritable.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(unwritable.message().startsWith("保存失败！")) << "a file that cannot be written is reported";
    EXPECT_TRUE(doc->isModified());
    doc->setClean();
}

TEST_F(Designer, UnreadableFilesAreReportedAndTheTemplateKept)
{
    QFile bad(dir.filePath("bad.fr3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Neither tag is closed, so this is not well-formed XML.
    bad.write("<TfrxReport><TfrxReportPage>");
    bad.close();
    const QByteArray before = WriteTemplate(doc->tmpl());
    const Outcome malformed = designer.openFile(bad.fileName());
    EXPECT_EQ(malformed.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(malformed.message().contains("格式错误"));
    EXPECT_TRUE(designer.openFile(dir.filePath("none.fr3")).message().contains("不存在"));
    EXPECT_EQ(WriteTemplate(doc->tmpl()), before);
    // The path must stay with the template that was kept; otherwise a later save would write it
    // over the file that failed to open.
    EXPECT_EQ(designer.filePath(), path);
    EXPECT_FALSE(DesignTemplateFile(bad.fileName()).message().isEmpty());
}

TEST_F(Designer, TheCheckListsTheObjectThatCannotPrintAndFollowsItsMending)
{
    // The widgets are looked up by object name, and a renamed one comes back as null, so all four
    // are asserted before use.
    auto* panel = designer.findChild<QWidget*>("checkPanel");
    auto* summary = designer.findChild<QLabel*>("checkSummary");
    auto* results = designer.findChild<QListWidget*>("checkResults");
    auto* check = designer.findChild<QAction*>("checkAction");
    ASSERT_TRUE(panel && summary && results && check);
    EXPECT_EQ(check->text(), "检查");
    EXPECT_FALSE(panel->isVisible()) << "a sound template opens without the list";
    check->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(summary->text().startsWith("检查通过")) << summary->text().toStdString();
    EXPECT_EQ(results->count(), 0);

    const QString broken = dir.filePath("broken.fr3");
    ASSERT_EQ(SaveTemplate(fixture::TemplateWithNestedSum(), broken).message(), QString());
    ASSERT_EQ(designer.openFile(broken).message(), QString());
    // Opening it shows the list already; the check gives the same.
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(results->count(), 1);
    check->trigger();
    // A repeated check replaces the earlier lines; if it appended them, the count would be 2.
    ASSERT_EQ(results->count(), 1);
    const QString line = results->item(0)->text();
    EXPECT_TRUE(line.startsWith("对象 Memo3：")) << line.toStdString();
    EXPECT_TRUE(line.contains(fixture::kNestedSumReason)) << line.toStdString();
    EXPECT_TRUE(summary->text().contains("1 处错误")) << summary->text().toStdString();
    // Set DESIGNER_SCREENSHOTS to a folder to look at it.
    if (const QString shots = qEnvironmentVariable("DESIGNER_SCREENSHOTS"); !shots.isEmpty())
        designer.grab().save(shots + "/designer_check.png");

    // A click on the line selects the object.
    doc->selectPage();
    const QRect row = results->visualItemRect(results->item(0));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_NE(doc->singleSelection(), nullptr);
    EXPECT_EQ(doc->singleSelection()->name, "Memo3");

    // Mended, it leaves the list.
    const ObjectRef ref = find("Memo3");
    // The change goes through the document, and the list must empty itself without the check being
    // triggered again.
    doc->edit("文本", [&](Template& t) {
        t.pages[doc->pageIndex()].bands[ref.band].objects[ref.object].text = "合计：[SUM(<frxDBDataset2.\"金额\">)]";
    });
    EXPECT_EQ(results->count(), 0);
    EXPECT_TRUE(summary->text().startsWith("检查通过")) << summary->text().toStdString();
    doc->setClean();
}

TEST_F(Designer, ABarcodeIsPlacedEditedDrawnLiveAndSavedWithTheTemplate)
{
    DesignCanvas* canvas = designer.canvas();
    QAction* tool = designer.findChild<QAction*>("barcodeTool");
    ASSERT_NE(tool, nullptr);
    // Triggering the action picks the tool; the click on the band below is what places the object.
    tool->trigger();
    const int band = 0;
    const int before = int(doc->page().bands[band].objects.size());
    const QPoint at = (canvas->bandRect(band).topLeft() + QPointF(300, 20) * canvas->zoom()).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    ASSERT_EQ(doc->page().bands[band].objects.size(), before + 1);
    // A new object is appended to its band, so its index equals the count taken before the click.
    const ObjectRef ref{band, before};
    const QString name = doc->object(ref)->name;
    EXPECT_EQ(doc->object(ref)->kind, ObjectKind::Barcode);
    EXPECT_EQ(doc->selection(), QVector<ObjectRef>{ref});

    // What the canvas shows of the object: dark pixels in its box.
    auto ink = [&] {
        const QImage shot = canvas->grab().toImage();
        // The box is drawn in by 2 pixels on each side to keep its edge out of the count, so that
        // the dark pixels come from the content.
        const QRect box = canvas->objectRect(ref).toAlignedRect().adjusted(2, 2, -2, -2);
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        return dark;
    };
    // Kept as the baseline for the comparison after the switch to a QR code.
    const int code128 = ink();
    EXPECT_GT(code128, 200) << "bars are drawn even while the data is an expression";
    designer.insertText("[frxDBDataset1.\"客户名称\"]");
    EXPECT_TRUE(doc->object(ref)->text.endsWith("[frxDBDataset1.\"客户名称\"]")) << "a field double-clicked goes into the data";

    auto* kind = designer.findChild<QComboBox*>("propBarcodeKind");
    auto* level = designer.findChild<QComboBox*>("propQrLevel");
    auto* shown = designer.findChild<QCheckBox*>("propShowText");
    auto* text = designer.findChild<QPlainTextEdit*>("propText");
    ASSERT_TRUE(kind && level && shown && text);
    EXPECT_FALSE(level->isEnabled()) << "a level only for QR codes";
    // The index is the enum value itself, so the entries of the combo box must stay in the order
    // of BarcodeKind. The same holds for QrLevel below.
    kind->setCurrentIndex(int(BarcodeKind::QrCode));
    EXPECT_EQ(doc->object(ref)->barcode, BarcodeKind::QrCode);
    EXPECT_TRUE(level->isEnabled());
    level->setCurrentIndex(int(QrLevel::H));
    shown->setChecked(false);
    text->setPlainText("SK-0001");
    // Hands the text typed in the panel over to the document, which the next line reads.
    designer.findChild<PropertyPanel*>()->commitText();
    EXPECT_EQ(doc->object(ref)->text, "SK-0001");
    EXPECT_NE(ink(), code128) << "the canvas follows the symbology";

    // Moved and resized like every object.
    const QRectF start = doc->object(ref)->rect;
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    const double g = doc->gridPx();
    EXPECT_NEAR(doc->object(ref)->rect.left(), start.left() + g, 1e-6);
    EXPECT_NEAR(doc->object(ref)->rect.height(), start.height() + g, 1e-6);

    ASSERT_EQ(designer.save().message(), QString());
    Template saved;
    ASSERT_EQ(LoadTemplate(path, saved).message(), QString());
    // The loaded template is a separate object, so the barcode is found again by its name, and its
    // place is compared with the document's rectangle after the move.
    const ReportObject* back = saved.findObject(name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, ObjectKind::Barcode);
    EXPECT_EQ(back->barcode, BarcodeKind::QrCode);
    EXPECT_EQ(back->qrLevel, QrLevel::H);
    EXPECT_FALSE(back->showText);
    EXPECT_EQ(back->text, "SK-0001");
    const QRectF kept = doc->object(ref)->rect;
    EXPECT_NEAR(back->rect.left(), kept.left(), 1e-3);
    EXPECT_NEAR(back->rect.top(), kept.top(), 1e-3);
    EXPECT_NEAR(back->rect.height(), kept.height(), 1e-3);
    // Set PREVIEW_SCREENSHOTS to a folder to look at it.
    if (const QString shots = qEnvironmentVariable("PREVIEW_SCREENSHOTS"); !shots.isEmpty())
        designer.grab().save(shots + "/designer_barcode.png");
}
