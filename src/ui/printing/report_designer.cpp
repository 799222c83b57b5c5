/*
 * Builds the template editor window and carries out its commands on one shared document, doc_,
 * which the canvas and the property panel edit as well. A command notes the page index and the
 * selection, changes the template inside doc_.edit under an undo caption and then sets the new
 * selection. The document's changed signal brings page tabs and a visible check result up to date,
 * and the undo stack's clean state drives the star in the title. Text typed in the property panel
 * is applied late, so save, preview, check and close call commitText first. DesignTemplateFile
 * runs the window modally: open, set preview data, exec.
 */
#include "ui/printing/report_designer.h"

#include "report/expression.h"
#include "report/page_setup_dialog.h"
#include "report/preview_widget.h"
#include "report/report_engine.h"
#include "report/template_xml.h"
#include "ui/printing/property_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace report;

namespace {

// Item data role for the text to insert, kept apart from the visible caption, which may differ
// from it.
constexpr int kDragTextRole = Qt::UserRole + 1;

// The field list hands out the bracket text of the dragged item.
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Offers plain text in place of the internal item format that a tree widget uses by default.
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        // The drag takes ownership of the returned object. Only the first item counts, as the list
        // allows a single selection.
        auto* data = new QMimeData;
        if (!items.isEmpty())
            data->setText(items.first()->data(0, kDragTextRole).toString());
        return data;
    }
};

// Gives a call that is ready to insert, with sample arguments for three known functions. The
// comparison ignores case; any other name keeps its spelling and gets empty brackets, so Foo
// becomes [Foo()].
QString FunctionSample(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("amttocn"))
        return QStringLiteral("[AmtToCN(<frxDBDataset1.\"总金额\">)]");
    if (n == QLatin1String("numtocn"))
        return QStringLiteral("[NumToCN(<frxDBDataset1.\"元\">)]");
    if (n == QLatin1String("amttonum"))
        return QStringLiteral("[AmtToNum(2,<frxDBDataset1.\"总金额\">)]");
    return QStringLiteral("[%1()]").arg(name);
}

} // namespace

ReportDesigner::ReportDesigner(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(835, 500);
    QSize size(1280, 800);
    // Takes at most 90 % of the free screen area, then at least the minimum size. A free area of
    // 1366 x 728 gives 1229 x 655; one of 800 x 600 gives 720 x 540, which is widened to 835 x
    // 540.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size.expandedTo(QSize(835, 500)));

    // Canvas and panel receive the address of the same doc_, so a change made in one is a change
    // to the template the other works on.
    canvas_ = new DesignCanvas(&doc_, this);
    properties_ = new PropertyPanel(&doc_, this);
    fields_ = new FieldTree(this);
    fields_->setObjectName(QStringLiteral("fieldList"));
    buildFieldList();

    // Tool bar.
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    QAction* saveAction = bar->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存"), this, [this] {
        if (const Outcome saved = save(); !saved.isOk())
            QMessageBox::information(this, QStringLiteral("提示"), saved.message());
    });
    saveAction->setShortcut(QKeySequence::Save);
    // Actions made by the undo stack enable and disable themselves as steps come and go, so no
    // code here has to track that.
    undoAction_ = doc_.undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    redoAction_ = doc_.undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redoAction_->setShortcut(QKeySequence::Redo);
    redoAction_->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    bar->addAction(undoAction_);
    bar->addAction(redoAction_);
    bar->addSeparator();

    // Makes a checkable button for one drawing tool. Checking it sets the tool and unchecking it
    // returns to Select; when the canvas reports toolFinished the button pops up again. setChecked
    // does not emit triggered, so this last step does not call setTool a second time.
    auto tool = [this, bar](const QString& text, DesignCanvas::Tool t) {
        QAction* a = bar->addAction(text);
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("点击带区放置%1").arg(text));
        connect(a, &QAction::triggered, this, [this, a, t](bool on) { canvas_->setTool(on ? t : DesignCanvas::Tool::Select); });
        connect(canvas_, &DesignCanvas::toolFinished, a, [a] { a->setChecked(false); });
        return a;
    };
    QAction* textTool = tool(QStringLiteral("文本"), DesignCanvas::Tool::Text);
    QAction* lineTool = tool(QStringLiteral("直线"), DesignCanvas::Tool::Line);
    QAction* rectTool = tool(QStringLiteral("矩形"), DesignCanvas::Tool::Rectangle);
    QAction* picTool = tool(QStringLiteral("图片"), DesignCanvas::Tool::Picture);
    QAction* barcodeTool = tool(QStringLiteral("条码"), DesignCanvas::Tool::Barcode);
    barcodeTool->setObjectName(QStringLiteral("barcodeTool"));
    // Connects each tool with the four others, so that checking one releases the rest. Nothing
    // happens when a tool is switched off, which allows the state with no tool checked; Select is
    // that state.
    for (QAction* a : {textTool, lineTool, rectTool, picTool, barcodeTool})
        for (QAction* b : {textTool, lineTool, rectTool, picTool, barcodeTool})
            if (a != b)
                connect(a, &QAction::triggered, b, [b](bool on) {
                    if (on)
                        b->setChecked(false);
                });

    auto* bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("插入带区"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(bandButton);
    for (BandKind k : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::MasterData,
                       BandKind::DetailData, BandKind::Footer, BandKind::ReportSummary, BandKind::PageFooter})
        bandMenu->addAction(BandKindCaption(k), this, [this, k] { addBand(k); });
    bandMenu->addSeparator();
    bandMenu->addAction(QStringLiteral("新建页"), this, [this] {
        // The new page starts as a copy of the last one, which carries over its paper settings;
        // bands and extra children are dropped. The name is made unique before the page is
        // appended.
        doc_.edit(QStringLiteral("新建页"), [](Template& t) {
            Page p = t.pages.isEmpty() ? Page() : t.pages.last();
            p.bands.clear();
            p.extraChildren.clear();
            p.name = t.uniqueName(QStringLiteral("Page"));
            t.pages.append(p);
        });
        updatePageTabs();
        doc_.setPageIndex(int(doc_.tmpl().pages.size()) - 1);
    });
    bandMenu->addAction(QStringLiteral("删除当前页"), this, [this] {
        // Keeps the rule that a template has at least one page, on which the other commands rely
        // when they index the current page.
        if (doc_.tmpl().pages.size() <= 1) {
            QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("模板至少要有一页！"));
            return;
        }
        const int page = doc_.pageIndex();
        doc_.edit(QStringLiteral("删除页"), [page](Template& t) { t.pages.removeAt(page); });
        updatePageTabs();
    });
    bandButton->setMenu(bandMenu);
    bar->addWidget(bandButton);
    QAction* deleteAction = bar->addAction(st->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("删除"), this,
                                           &ReportDesigner::deleteSelection);
    deleteAction->setShortcut(QKeySequence::Delete);
    // Delete works while the canvas or the tool bar has the focus. In the text boxes of the
    // property panel the key still deletes characters.
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    canvas_->addAction(deleteAction);
    bar->addSeparator();

    auto* alignButton = new QToolButton(this);
    alignButton->setText(QStringLiteral("对齐"));
    alignButton->setPopupMode(QToolButton::InstantPopup);
    auto* alignMenu = new QMenu(alignButton);
    alignMenu->addAction(QStringLiteral("左边对齐"), this, [this] { alignSelection(Align::Left); });
    alignMenu->addAction(QStringLiteral("右边对齐"), this, [this] { alignSelection(Align::Right); });
    alignMenu->addAction(QStringLiteral("顶端对齐"), this, [this] { alignSelection(Align::Top); });
    alignMenu->addAction(QStringLiteral("底端对齐"), this, [this] { alignSelection(Align::Bottom); });
    alignMenu->addAction(QStringLiteral("水平居中"), this, [this] { alignSelection(Align::CenterH); });
    alignMenu->addSeparator();
    alignMenu->addAction(QStringLiteral("相同宽度"), this, [this] { alignSelection(Align::SameWidth); });
    alignMenu->addAction(QStringLiteral("相同高度"), this, [this] { alignSelection(Align::SameHeight); });
    alignButton->setMenu(alignMenu);
    bar->addWidget(alignButton);

    auto* gridBox = new QComboBox(this);
    gridBox->setObjectName(QStringLiteral("gridBox"));
    gridBox->addItem(QStringLiteral("网格 0.5 毫米"), 0.5);
    gridBox->addItem(QStringLiteral("网格 1 毫米"), 1.0);
    gridBox->addItem(QStringLiteral("网格 2 毫米"), 2.0);
    gridBox->addItem(QStringLiteral("网格 5 毫米"), 5.0);
    gridBox->addItem(QStringLiteral("不对齐网格"), 0.0);
    gridBox->setCurrentIndex(1);
    // The entry "不对齐网格" holds 0 and switches off both snapping and the drawn grid; the last grid
    // size stays in doc_. The connection is made after the starting index is set, so this does not
    // run for the initial choice.
    connect(gridBox, &QComboBox::currentIndexChanged, this, [this, gridBox](int i) {
        const double mm = gridBox->itemData(i).toDouble();
        doc_.setSnap(mm > 0);
        canvas_->setShowGrid(mm > 0);
        if (mm > 0)
            doc_.setGridMm(mm);
        canvas_->update();
    });
    bar->addWidget(gridBox);
    zoomBox_ = new QComboBox(this);
    // The item data is the factor for the canvas: 75 is stored as 0.75. Index 2 below is the 100 %
    // entry, so it has to move with the list.
    for (int z : {50, 75, 100, 125, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomBox_->setCurrentIndex(2);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this,
            [this](int i) { canvas_->setZoom(zoomBox_->itemData(i).toDouble()); });
    bar->addWidget(zoomBox_);
    bar->addSeparator();
    bar->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("页面设置"), this,
                   &ReportDesigner::pageSetup);
    bar->addAction(st->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("预览"), this,
                   &ReportDesigner::preview);
    QAction* checkAction = bar->addAction(st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("检查"), this,
                                          &ReportDesigner::checkTemplate);
    checkAction->setObjectName(QStringLiteral("checkAction"));
    checkAction->setToolTip(QStringLiteral("检查模板中不能打印的表达式"));

    auto* copyAction = new QAction(this);
    copyAction->setShortcut(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, this, &ReportDesigner::copySelection);
    auto* pasteAction = new QAction(this);
    pasteAction->setShortcut(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, &ReportDesigner::paste);
    auto* cutAction = new QAction(this);
    cutAction->setShortcut(QKeySequence::Cut);
    // Copying has to come first, because deleting clears the selection that the copy reads.
    connect(cutAction, &QAction::triggered, this, [this] {
        copySelection();
        deleteSelection();
    });
    // These keys act only while the canvas itself has the focus, so the usual clipboard keys in
    // text fields keep their own meaning.
    for (QAction* a : {copyAction, pasteAction, cutAction}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        canvas_->addAction(a);
    }
    addAction(undoAction_);
    addAction(redoAction_);
    addAction(saveAction);

    // Page tabs above the canvas.
    pageTabs_ = new QTabBar(this);
    pageTabs_->setDrawBase(false);
    // A tab bar reports -1 when its last tab goes, which is no page.
    connect(pageTabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            doc_.setPageIndex(i);
    });
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Mid);
    auto* center = new QWidget(this);
    auto* centerLayout = new QVBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->setSpacing(0);
    centerLayout->addWidget(pageTabs_);
    centerLayout->addWidget(scroll_, 1);

    // The result of "检查", under the page.
    checkPanel_ = new QWidget(center);
    checkPanel_->setObjectName(QStringLiteral("checkPanel"));
    auto* checkLayout = new QVBoxLayout(checkPanel_);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->setSpacing(0);
    checkSummary_ = new QLabel(checkPanel_);
    checkSummary_->setObjectName(QStringLiteral("checkSummary"));
    checkSummary_->setWordWrap(true);
    checkResults_ = new QListWidget(checkPanel_);
    checkResults_->setObjectName(QStringLiteral("checkResults"));
    checkResults_->setMaximumHeight(120);
    checkResults_->setWordWrap(true);
    checkResults_->setToolTip(QStringLiteral("点击一行选中该对象"));
    checkLayout->addWidget(checkSummary_);
    checkLayout->addWidget(checkResults_);
    checkPanel_->hide();
    centerLayout->addWidget(checkPanel_);
    // The item holds the object's name rather than its position, so the click still finds the
    // object after others were added or removed.
    connect(checkResults_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        selectObjectNamed(item->data(Qt::UserRole).toString());
    });

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* fieldsTitle = new QLabel(QStringLiteral("数据字段（拖到页面上，或双击插入）"), left);
    fieldsTitle->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; background: #DDE3EA; }"));
    leftLayout->addWidget(fieldsTitle);
    leftLayout->addWidget(fields_, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(center);
    splitter->addWidget(properties_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({200, 760, 380});
    properties_->setMinimumWidth(300);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("designerStatus"));
    status_->setStyleSheet(QStringLiteral("QLabel { padding: 2px 6px; color: #444; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);

    connect(canvas_, &DesignCanvas::editTextRequested, this, &ReportDesigner::editText);
    connect(canvas_, &DesignCanvas::cursorMoved, this, [this](const QPointF& mm) {
        status_->setText(QStringLiteral("位置：%1, %2 毫米（从页边距算起）    方向键移动，Shift+方向键改变大小，Ctrl+方向键微调")
                             .arg(mm.x(), 0, 'f', 1)
                             .arg(mm.y(), 0, 'f', 1));
    });
    connect(doc_.undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateTitle);
    // Undo and redo can also add or remove pages, so the tabs are compared with the template here;
    // they are rebuilt only when the number differs. isHidden asks for the panel's own flag and
    // therefore also works before the window is shown.
    connect(&doc_, &DesignDocument::changed, this, [this] {
        if (pageTabs_->count() != doc_.tmpl().pages.size())
            updatePageTabs();
        // A shown check follows the edits, so that a mended object leaves the list.
        if (!checkPanel_->isHidden())
            showCheckResults(CheckTemplate(doc_.tmpl()));
    });
    // Group headings have no text under the drag role, so a double click on them inserts nothing.
    connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString text = item->data(0, kDragTextRole).toString();
        if (!text.isEmpty())
            insertText(text);
    });
    updatePageTabs();
    updateTitle();
    doc_.selectPage();
}

// Fills the tree with four groups: master fields, detail fields, functions and system variables.
// Each entry below a heading stores the bracket text that dragging or double-clicking inserts.
// fields_ must exist already.
void ReportDesigner::buildFieldList()
{
    fields_->setHeaderHidden(true);
    fields_->setDragEnabled(true);
    fields_->setDragDropMode(QAbstractItemView::DragOnly);
    fields_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto group = [this](const QString& caption) {
        auto* item = new QTreeWidgetItem(fields_, {caption});
        // Enabled only: a heading can be neither selected nor dragged.
        item->setFlags(Qt::ItemIsEnabled);
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        item->setExpanded(true);
        return item;
    };
    auto fieldItems = [](QTreeWidgetItem* parent, const QString& dataSet, const QStringList& names) {
        for (const QString& n : names) {
            auto* item = new QTreeWidgetItem(parent, {n});
            // Data set D and field F give [D."F"], the same form that insertText and editText
            // write for a linked field.
            const QString text = QStringLiteral("[%1.\"%2\"]").arg(dataSet, n);
            item->setData(0, kDragTextRole, text);
            item->setToolTip(0, text);
        }
    };
    fieldItems(group(QStringLiteral("frxDBDataset1（收据主表）")), kMasterDataSet, ReceiptMasterFields());
    fieldItems(group(QStringLiteral("frxDBDataset2（收据明细）")), kDetailDataSet, ReceiptDetailFields());
    QTreeWidgetItem* functions = group(QStringLiteral("函数"));
    // Held in a local so that the registry outlives the loop over its functions.
    const FunctionRegistry registry = ReceiptFunctions();
    for (const ReportFunction& f : registry.all()) {
        auto* item = new QTreeWidgetItem(functions, {QStringLiteral("%1 – %2").arg(f.name, f.category)});
        item->setData(0, kDragTextRole, FunctionSample(f.name));
        item->setToolTip(0, f.declaration + QLatin1Char('\n') + f.description);
    }
    QTreeWidgetItem* variables = group(QStringLiteral("系统变量"));
    // Captions are matched to VariableNames() by position, so both lists must keep the same order.
    // A name beyond the last caption gets an empty one, because value(i) does not fail outside the
    // range.
    const QStringList captions = {QStringLiteral("页码"), QStringLiteral("总页数"), QStringLiteral("行号"),
                                  QStringLiteral("日期"), QStringLiteral("时间")};
    const QStringList names = VariableNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(variables, {QStringLiteral("%1（%2）").arg(captions.value(i), names.at(i))});
        item->setData(0, kDragTextRole, QStringLiteral("[%1]").arg(names.at(i)));
    }
    fields_->expandAll();
}

Outcome ReportDesigner::openFile(const QString& path)
{
    // Loaded into a local first: when the file cannot be read, the open template and its path stay
    // as they were.
    Template t;
    if (Outcome loaded = LoadTemplate(path, t); !loaded.isOk())
        return loaded;
    setTemplate(t, path);
    return Outcome::ok();
}

// Replaces the template and brings the rest of the window in line with it. path_ is set before
// updateTitle, which shows its file name; save later writes to the same path.
void ReportDesigner::setTemplate(const Template& tmpl, const QString& path)
{
    path_ = path;
    doc_.setTemplate(tmpl);
    updatePageTabs();
    updateTitle();
    // A template that cannot print says so as it opens.
    if (const QVector<TemplateProblem> problems = CheckTemplate(tmpl); !problems.isEmpty())
        showCheckResults(problems);
    else
        checkPanel_->hide();
}

Outcome ReportDesigner::save()
{
    // A text box that still has the focus has not applied its text yet; without this the last
    // typing would be missing from the file.
    properties_->commitText();
    if (path_.isEmpty())
        return Outcome::failed(QStringLiteral("没有指定模板文件"));
    if (const Outcome saved = SaveTemplate(doc_.tmpl(), path_); !saved.isOk())
        return Outcome::failed(QStringLiteral("保存失败！") + saved.message());
    // Reached only after the file was written. A failed save leaves the document modified, so
    // closing still asks.
    doc_.setClean();
    status_->setText(QStringLiteral("已保存到 %1").arg(path_));
    return Outcome::ok();
}

// Shows the file name without its folder, or "未命名" when there is no path, and a star while there
// are unsaved changes.
void ReportDesigner::updateTitle()
{
    const QString name = path_.isEmpty() ? QStringLiteral("未命名") : QFileInfo(path_).fileName();
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(name, doc_.isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::updatePageTabs()
{
    // Removing and adding tabs changes the current tab, and the connected handler would pass that
    // on to doc_ as a page change. With signals blocked, the page index read below is still the
    // real one.
    const QSignalBlocker block(pageTabs_);
    while (pageTabs_->count() > 0)
        pageTabs_->removeTab(0);
    for (int i = 0; i < doc_.tmpl().pages.size(); ++i)
        pageTabs_->addTab(QStringLiteral("第 %1 页").arg(i + 1));
    pageTabs_->setCurrentIndex(doc_.pageIndex());
    // A single page needs no tabs.
    pageTabs_->setVisible(doc_.tmpl().pages.size() > 1);
}

// Inserts a field or function text. A single selected text or barcode object gets it appended;
// otherwise a new object is dropped near the upper left corner of the selected band.
void ReportDesigner::insertText(const QString& text)
{
    const ReportObject* o = doc_.singleSelection();
    if (o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::Barcode)) {
        const ObjectRef ref = doc_.selection().first();
        const int page = doc_.pageIndex();
        doc_.edit(QStringLiteral("插入字段"), [&](Template& t) {
            ReportObject& x = t.pages[page].bands[ref.band].objects[ref.object];
            // An object linked to a field keeps that link outside its text, so it is first written
            // out in brackets. With data set D, field F and inserted [X] the text ends as
            // [D."F"][X], and the link is cleared.
            if (!x.dataField.isEmpty()) {
                x.text = QStringLiteral("[%1.\"%2\"]").arg(x.dataSet, x.dataField);
                x.dataField.clear();
                x.dataSet.clear();
            }
            x.text += text;
        });
        return;
    }
    // Without a selected band the first one is used; on a page without bands nothing is inserted.
    int band = doc_.selectedBand();
    if (band < 0 && !doc_.page().bands.isEmpty())
        band = 0;
    if (band < 0)
        return;
    const QRectF r = canvas_->bandRect(band);
    canvas_->dropText(text, r.topLeft() + QPointF(4, 4));
}

// Aligns or resizes all selected objects after the first, which is the anchor and stays as it is.
// Fewer than two objects leave nothing to do.
void ReportDesigner::alignSelection(Align how)
{
    const QVector<ObjectRef> sel = doc_.selection();
    if (sel.size() < 2)
        return;
    const Page& page = doc_.page();
    // Object rectangles are relative to their band. Adding the band's top makes objects of
    // different bands comparable; the horizontal position needs no such step.
    auto absolute = [&](const ObjectRef& r) {
        return doc_.object(r)->rect.translated(0, page.bands.at(r.band).top);
    };
    // Taken before the edit, so every object is measured against the same fixed rectangle.
    const QRectF anchor = absolute(sel.first());
    const int pageIndex = doc_.pageIndex();
    doc_.edit(QStringLiteral("对齐"), [&](Template& t) {
        for (int i = 1; i < sel.size(); ++i) {
            const ObjectRef& r = sel.at(i);
            const double bandTop = t.pages[pageIndex].bands[r.band].top;
            QRectF& rect = t.pages[pageIndex].bands[r.band].objects[r.object].rect;
            switch (how) {
            case Align::Left: rect.moveLeft(anchor.left()); break;
            case Align::Right: rect.moveRight(anchor.right()); break;
            // Converts back to the object's own band: an anchor at 110 on the page and a band that
            // starts at 80 give a top of 30.
            case Align::Top: rect.moveTop(anchor.top() - bandTop); break;
            case Align::Bottom: rect.moveBottom(anchor.bottom() - bandTop); break;
            // An anchor from 20 to 120 has its centre at 70, so an object 40 wide gets its left
            // edge at 50.
            case Align::CenterH: rect.moveLeft(anchor.center().x() - rect.width() / 2); break;
            // Left and top edges stay in place when only the size is taken over.
            case Align::SameWidth: rect.setWidth(anchor.width()); break;
            case Align::SameHeight: rect.setHeight(anchor.height()); break;
            }
        }
    });
}

void ReportDesigner::addBand(BandKind kind)
{
    const int pageIndex = doc_.pageIndex();
    // Filled in by the edit and used after it to select the new band.
    int position = -1;
    doc_.edit(QStringLiteral("插入带区"), [&](Template& t) {
        Page& page = t.pages[pageIndex];
        Band b;
        b.kind = kind;
        b.className = BandClassName(kind);
        // The name prefix is the class name without its first four characters; uniqueName then
        // makes it unique in the template.
        QString prefix = b.className.mid(4);
        b.name = t.uniqueName(prefix);
        // Data bands, which repeat for each row, start lower than the others: 24 against 40.
        b.height = kind == BandKind::MasterData || kind == BandKind::DetailData ? 24 : 40;
        // A new master data band is bound to the receipt lines at once; the other kinds start
        // without a data set.
        if (kind == BandKind::MasterData)
            b.dataSet = kDetailDataSet;
        // The place depends on the kind of band and the bands already there, not on the selection.
        position = DesignDocument::InsertPosition(page, kind);
        page.bands.insert(position, b);
    });
    doc_.selectBand(position);
}

// Deletes the selected objects or, when there are none, the selected band. A band that still holds
// objects is removed only after a question.
void ReportDesigner::deleteSelection()
{
    const QVector<ObjectRef> sel = doc_.selection();
    const int pageIndex = doc_.pageIndex();
    if (!sel.isEmpty()) {
        doc_.edit(QStringLiteral("删除"), [&](Template& t) {
            // Sorted from the last object to the first, because each removal shifts those behind
            // it. Of objects 1 and 3, number 3 goes first; the other way round it would already
            // have become number 2.
            QVector<ObjectRef> sorted = sel;
            std::sort(sorted.begin(), sorted.end(), [](const ObjectRef& a, const ObjectRef& b) {
                return a.band != b.band ? a.band > b.band : a.object > b.object;
            });
            for (const ObjectRef& r : sorted)
                t.pages[pageIndex].bands[r.band].objects.removeAt(r.object);
        });
        // The old references point at removed objects, so the selection is given up.
        doc_.selectPage();
        return;
    }
    const int band = doc_.selectedBand();
    if (band < 0)
        return;
    const Band& b = doc_.page().bands.at(band);
    if (!b.objects.isEmpty()) {
        const auto answer = QMessageBox::question(this, QStringLiteral("询问"),
                                                  QStringLiteral("带区“%1”中还有 %2 个对象，是否一并删除？")
                                                      .arg(b.name)
                                                      .arg(b.objects.size()));
        if (answer != QMessageBox::Yes)
            return;
    }
    doc_.edit(QStringLiteral("删除带区"), [&](Template& t) { t.pages[pageIndex].bands.removeAt(band); });
    doc_.selectPage();
}

// Copies the objects by value into the window's own list, so later edits do not change what is
// pasted. An empty selection empties the list.
void ReportDesigner::copySelection()
{
    clipboard_.clear();
    for (const ObjectRef& r : doc_.selection())
        if (const ReportObject* o = doc_.object(r))
            clipboard_.append(*o);
}

// Adds the copied objects to one band, even if they came from several: the band of the first
// selected object, else the selected band, else the first. On a page without bands nothing
// happens.
void ReportDesigner::paste()
{
    if (clipboard_.isEmpty())
        return;
    int band = doc_.selection().isEmpty() ? doc_.selectedBand() : doc_.selection().first().band;
    if (band < 0)
        band = 0;
    if (band >= doc_.page().bands.size())
        return;
    const int pageIndex = doc_.pageIndex();
    QVector<ObjectRef> pasted;
    // Moves copies by two grid steps so that they do not cover their originals; 8 is used when
    // snapping is off.
    const double offset = doc_.snap() ? doc_.gridPx() * 2 : 8;
    doc_.edit(QStringLiteral("粘贴"), [&](Template& t) {
        for (ReportObject o : clipboard_) {
            // The name without its trailing digits is the prefix for a new one: Memo12 gives Memo.
            // A name made of digits only leaves nothing and falls back to Memo. As each copy is
            // appended before the next is named, copies cannot share a name.
            QString prefix = o.name;
            while (!prefix.isEmpty() && prefix.back().isDigit())
                prefix.chop(1);
            o.name = t.uniqueName(prefix.isEmpty() ? QStringLiteral("Memo") : prefix);
            o.rect.translate(offset, offset);
            auto& objects = t.pages[pageIndex].bands[band].objects;
            objects.append(o);
            pasted.append({band, int(objects.size()) - 1});
        }
    });
    // The stored objects move too, so repeated pasting forms a staircase: with snapping off the
    // copies lie 8, 16 and 24 from the original.
    for (ReportObject& o : clipboard_)
        o.rect.translate(offset, offset);
    doc_.select(pasted);
}

// Edits the text of a single selected text object in a dialog. Other kinds and multiple selections
// are ignored, and Cancel changes nothing.
void ReportDesigner::editText()
{
    const ReportObject* o = doc_.singleSelection();
    if (!o || o->kind != ObjectKind::Text)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("编辑文本 - %1").arg(o->name));
    auto* edit = new QPlainTextEdit(&dialog);
    // A linked field is shown in its bracket form, so that the operator sees and can extend what
    // the object stands for.
    edit->setPlainText(o->dataField.isEmpty() ? o->text : QStringLiteral("[%1.\"%2\"]").arg(o->dataSet, o->dataField));
    auto* hint = new QLabel(QStringLiteral("方括号 [ ] 内为表达式：字段如 [frxDBDataset1.\"客户名称\"]，"
                                           "函数如 [AmtToCN(<frxDBDataset1.\"总金额\">)]，"
                                           "格式如 [<frxDBDataset2.\"金额\"> #n%2.2f]。"),
                            &dialog);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    dialog.resize(520, 300);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = edit->toPlainText();
    const ObjectRef ref = doc_.selection().first();
    const int page = doc_.pageIndex();
    // Whatever was linked is now spelled out in the text, so the link is removed along with
    // setting it.
    doc_.edit(QStringLiteral("文本"), [&](Template& t) {
        ReportObject& x = t.pages[page].bands[ref.band].objects[ref.object];
        x.text = text;
        x.dataField.clear();
        x.dataSet.clear();
    });
}

// Previews the template as it stands in the window, saved or not, with the data given by
// setPreviewData.
void ReportDesigner::preview()
{
    properties_->commitText();
    auto job = std::make_shared<ReportJob>(doc_.tmpl());
    job->append(previewData_);
    ShowPreview(job, this);
}

// Runs the check on the current template, shows the result and also returns it, so a caller need
// not read the list.
QVector<TemplateProblem> ReportDesigner::checkTemplate()
{
    properties_->commitText();
    const QVector<TemplateProblem> problems = CheckTemplate(doc_.tmpl());
    showCheckResults(problems);
    return problems;
}

// Rebuilds the panel under the page. It serves the check command, the opening of a template and
// each edit while the panel is open, so an empty list is a normal case: it gives the green summary
// and hides the list.
void ReportDesigner::showCheckResults(const QVector<TemplateProblem>& problems)
{
    checkResults_->clear();
    for (const TemplateProblem& p : problems) {
        auto* item = new QListWidgetItem(p.text(), checkResults_);
        item->setData(Qt::UserRole, p.objectName);
        item->setToolTip(p.text());
    }
    if (problems.isEmpty()) {
        checkSummary_->setText(QStringLiteral("检查通过：没有发现不能打印的表达式。"));
        checkSummary_->setStyleSheet(QStringLiteral("QLabel { padding: 4px 6px; background: #E6F4EA; color: #1E5631; }"));
    } else {
        checkSummary_->setText(QStringLiteral("检查结果：模板有 %1 处错误，改正前不能打印（点击一行选中该对象）：")
                                   .arg(problems.size()));
        checkSummary_->setStyleSheet(QStringLiteral("QLabel { padding: 4px 6px; background: #FDECEC; color: #7A0010; }"));
    }
    checkResults_->setVisible(!problems.isEmpty());
    checkPanel_->show();
}

// Selects the first object with this name, searching pages, bands and objects in order. Returns
// false when no object has it, for example after it was deleted or renamed.
bool ReportDesigner::selectObjectNamed(const QString& name)
{
    const Template& t = doc_.tmpl();
    for (int page = 0; page < t.pages.size(); ++page) {
        const auto& bands = t.pages.at(page).bands;
        for (int band = 0; band < bands.size(); ++band)
            for (int object = 0; object < bands.at(band).objects.size(); ++object)
                if (bands.at(band).objects.at(object).name == name) {
                    // The page has to change first, since a reference holds only band and object
                    // and counts within the current page. The tabs are then set to match.
                    if (page != doc_.pageIndex()) {
                        doc_.setPageIndex(page);
                        updatePageTabs();
                    }
                    doc_.select({{band, object}});
                    return true;
                }
    }
    return false;
}

// The dialog's result enters the template through doc_.edit, so it can be undone. Only what
// takePaperFrom copies is taken over, for the current page alone.
void ReportDesigner::pageSetup()
{
    PageSetupDialog dialog(doc_.page(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Page paper = dialog.page();
    const int pageIndex = doc_.pageIndex();
    doc_.edit(QStringLiteral("页面设置"), [&](Template& t) { t.pages[pageIndex].takePaperFrom(paper); });
}

// Returns true when the window may close: nothing was changed, the changes were saved, or the
// operator gave them up. Pending text is applied first so that it counts as a change.
bool ReportDesigner::confirmClose()
{
    properties_->commitText();
    if (!doc_.isModified())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("模板已修改，是否保存？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::No)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        // A failed save keeps the window open, otherwise the changes would be lost with it.
        if (const Outcome saved = save(); !saved.isOk()) {
            QMessageBox::information(this, QStringLiteral("提示"), saved.message());
            return false;
        }
    }
    return true;
}

// The dialog's base closeEvent calls reject on a visible window. closing_ is set before that, so
// the question is asked once and not again in reject.
void ReportDesigner::closeEvent(QCloseEvent* event)
{
    if (!closing_ && !confirmClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}

// Reached directly by the Escape key, without a close event, so the question has to be asked here
// as well.
void ReportDesigner::reject()
{
    if (!closing_ && !confirmClose())
        return;
    closing_ = true;
    QDialog::reject();
}

// Edits one template file in a modal window and returns when it is closed. A file that cannot be
// loaded gives its failure before the window is shown; after that the result is ok, whether or not
// anything was saved.
Outcome DesignTemplateFile(const QString& path, const ReportData& previewData, QWidget* parent)
{
    ReportDesigner designer(parent);
    if (Outcome opened = designer.openFile(path); !opened.isOk())
        return opened;
    designer.setPreviewData(previewData);
    designer.exec();
    return Outcome::ok();
}
