#include "ui/grids/grid_view.h"

#include "ui/grids/input_method_edits.h"

#include "core/state/app_state.h"
#include "ui/common/ui_texts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kContentColour(0xFF, 0xFF, 0xE1); // information-tip yellow

// Per-view state kept by the builder: the empty-grid notice, the "序号"
// corner, the delegate and the widths to restore after every reload.
class GridViewState : public QObject {
public:
    // The state is a child of the view and is deleted with it. It watches the viewport and the
    // corner button because notice and caption sit in no layout that would resize them.
    explicit GridViewState(QTableView* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("gridViewState"));
        notice_ = new QLabel(view->viewport());
        notice_->setObjectName(QStringLiteral("EmptyGridNotice"));
        notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The notice lies over the viewport, so clicks have to pass through it to the grid.
        notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice_->setStyleSheet(QStringLiteral("QLabel { color: #808080; background: transparent; }"));
        notice_->setText(kNoDataText);
        view->viewport()->installEventFilter(this);
        // QTableView has no accessor for its corner button, so it is looked up as a child button.
        // If none is found, corner_ stays null and the other methods skip it.
        if (auto* corner = view->findChild<QAbstractButton*>()) {
            corner_ = new QLabel(QStringLiteral("序号"), corner);
            corner_->setObjectName(QStringLiteral("RowNumberCaption"));
            corner_->setAlignment(Qt::AlignCenter);
            // Lets a click on the caption reach the corner button, which selects the whole table.
            corner_->setAttribute(Qt::WA_TransparentForMouseEvents);
            corner_->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
            corner->installEventFilter(this);
        }
    }

    // Returns the view's state and creates it on first use, so repeated calls share one object.
    // The object name set in the constructor is the key: if the two names differed, each call
    // would add another state.
    static GridViewState* of(QTableView* view)
    {
        auto* s = view->findChild<GridViewState*>(QStringLiteral("gridViewState"), Qt::FindDirectChildrenOnly);
        return s ? s : new GridViewState(view);
    }

    // Moves the refresh connections to the model now shown. BuildGrid calls this after setModel,
    // so the view's own handlers were connected earlier and run first; the header already has its
    // new sections when refresh resizes them.
    void attach(QAbstractItemModel* shown, GridTableModel* base)
    {
        // Without this, a second build on the same model would run refresh twice per change.
        for (const auto& c : connections_)
            QObject::disconnect(c);
        connections_.clear();
        base_ = base;
        auto refresh = [this] { this->refresh(); };
        connections_ << connect(shown, &QAbstractItemModel::modelReset, this, refresh)
                     << connect(shown, &QAbstractItemModel::rowsInserted, this, refresh)
                     << connect(shown, &QAbstractItemModel::rowsRemoved, this, refresh)
                     << connect(shown, &QAbstractItemModel::layoutChanged, this, refresh);
        refresh();
    }

    void setMessage(const QString& message)
    {
        message_ = message;
        // An empty message brings back the standard text.
        notice_->setText(message.isEmpty() ? kNoDataText : message);
        refresh();
    }

    void refresh()
    {
        if (base_) {
            QHeaderView* header = view_->horizontalHeader();
            const int columns = base_->columnCount();
            // Sections are addressed by logical index, so a column the user has moved still gets
            // its own width. The grouping model has the same columns as its base, so the index
            // fits both.
            for (int c = 0; c < columns; ++c) {
                const GridColumnDef* sp = base_->def(c);
                const int width = sp ? sp->layout.width : 28; // the check column
                // A layout width of 0 or less leaves the section at its present size.
                if (width > 0)
                    header->resizeSection(c, width);
            }
        }
        spanGroupRows();
        const QAbstractItemModel* m = view_->model();
        // A view without a model counts as empty too.
        const bool empty = !m || m->rowCount() == 0;
        notice_->setVisible(empty);
        placeNotice();
        if (corner_)
            corner_->setGeometry(corner_->parentWidget()->rect());
    }

    // Owned by the view through its parent; BuildGrid replaces it on a rebuild.
    GridItemDelegate* delegate = nullptr;
    // Null while the grid is not grouped.
    QPointer<GroupedGridModel> grouped;

protected:
    // Keeps notice and corner caption as large as the widgets they cover. It returns false in each
    // case, so the watched widgets still handle the event themselves.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            if (watched == view_->viewport())
                placeNotice();
            else if (corner_ && watched == corner_->parentWidget())
                corner_->setGeometry(corner_->parentWidget()->rect());
        }
        return false;
    }

private:
    // A group's own row reads across the columns up to its first summary.
    void spanGroupRows()
    {
        // Old spans would otherwise stay on rows that are no longer group rows.
        view_->clearSpans();
        if (!grouped || view_->model() != grouped || !base_)
            return;
        const int first = base_->hasCheckColumn() ? 1 : 0;
        const int columns = grouped->columnCount();
        for (int row = 0; row < grouped->rowCount(); ++row) {
            if (grouped->rowKind(row) != GroupedGridModel::RowKind::Group)
                continue;
            // The first cell holds the group's heading. Without a check column and with the first
            // summary text in column 3, length grows from 1 to 3, so the span covers columns 0 to
            // 2 and the summary stays visible.
            int length = 1;
            while (first + length < columns
                   && grouped->data(grouped->index(row, first + length), Qt::DisplayRole).toString().isEmpty())
                ++length;
            // QTableView refuses a span of a single cell with a warning.
            if (length > 1)
                view_->setSpan(row, first, 1, length);
        }
    }

    // Insets the notice from the viewport: one of 300 by 200 pixels gives a notice at (8, 24), 284
    // wide and 176 high.
    void placeNotice()
    {
        const QRect r = view_->viewport()->rect();
        notice_->setGeometry(r.adjusted(8, 24, -8, 0));
    }

    QTableView* view_;
    QLabel* notice_;
    QLabel* corner_ = nullptr;
    // A QPointer, so refresh skips the widths once the model is gone.
    QPointer<GridTableModel> base_;
    QString message_;
    QVector<QMetaObject::Connection> connections_;
};

// Only value 2 of billstate and value 0 of printqty have an entry. Column names match without
// regard to case, and a column with another name gets an empty list.
QVector<ValueListEntry> StatusEntries(const QString& column)
{
    if (column.compare(QLatin1String("billstate"), Qt::CaseInsensitive) == 0)
        return {{2, VoidedStatusIcon(), QStringLiteral("已作废")}};
    if (column.compare(QLatin1String("printqty"), Qt::CaseInsensitive) == 0)
        return {{0, NotPrintedStatusIcon(), QStringLiteral("待打印")}};
    return {};
}

} // namespace

QString EmptyLayoutMessage()
{
    return QStringLiteral("提示：没有找到此表格的列配置，表格没有可显示的列！");
}

// Qt uses the first family it finds and turns to the later ones for characters that family lacks,
// such as Chinese captions in Tahoma.
QFont GridFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(9);
    return f;
}

// The rule for checked vertical sections marks the numbers of selected rows. It depends on the
// section highlighting that ApplyGridLook switches on for the vertical header.
QString GridStyleSheet()
{
    return QStringLiteral(
        "QTableView { background-color: #FFFFE1; alternate-background-color: #FFFFFF;"
        " selection-background-color: #FFFF00; selection-color: #800000; gridline-color: #D8D8D8; }"
        "QHeaderView::section { background-color: #F2F2F2; color: #000000; padding: 2px 4px;"
        " border: none; border-right: 1px solid #C8C8C8; border-bottom: 1px solid #C8C8C8; }"
        "QHeaderView::section:vertical { padding: 0px 4px; }"
        "QHeaderView::section:vertical:checked { color: #800000; font-weight: bold; }"
        "QTableCornerButton::section { background-color: #F2F2F2; border: none;"
        " border-right: 1px solid #C8C8C8; border-bottom: 1px solid #C8C8C8; }");
}

void ApplyGridLook(QTableView* view)
{
    view->setFont(GridFont());
    view->setStyleSheet(GridStyleSheet());
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    StartEditsFromInputMethod(view);
    view->setWordWrap(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rowsHeader = view->verticalHeader();
    rowsHeader->setVisible(true);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    const QFontMetrics fm(view->font());
    rowsHeader->setDefaultSectionSize(fm.height() + 8);
    rowsHeader->setDefaultAlignment(Qt::AlignCenter);
    rowsHeader->setHighlightSections(true);
    rowsHeader->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("序号")) + 16);
    QHeaderView* columnsHeader = view->horizontalHeader();
    columnsHeader->setDefaultAlignment(Qt::AlignCenter);
    columnsHeader->setHighlightSections(false);
    columnsHeader->setSectionResizeMode(QHeaderView::Interactive);
    columnsHeader->setSectionsMovable(true);
    columnsHeader->setStretchLastSection(false);
    GridViewState::of(view);
}

QLabel* EmptyGridNotice(QTableView* view)
{
    return view->viewport()->findChild<QLabel*>(QStringLiteral("EmptyGridNotice"));
}

// Looks the state up without creating it, and gives null until BuildGrid has run on the view.
// Fetch the delegate again after a rebuild, because the earlier one is deleted.
GridItemDelegate* GridDelegateOf(QTableView* view)
{
    auto* s = view->findChild<GridViewState*>(QStringLiteral("gridViewState"), Qt::FindDirectChildrenOnly);
    return s ? s->delegate : nullptr;
}

// Can be called repeatedly on one view. The steps build on each other: definitions, model,
// grouping model, view, delegate, and last the state, which needs the view to have its final
// model.
GridBuildResult BuildGrid(QTableView* view, const QVector<GridColumnLayout>& layout, GridTableModel* model,
                          const GridBuildOptions& options)
{
    GridBuildResult result;
    ApplyGridLook(view);
    GridViewState* state = GridViewState::of(view);

    // Only shown rows with a data column go on. Their position here becomes the def index used by
    // footers, group summaries and groupDef: with A at order 2, B hidden and C at order 1, C
    // becomes def 0 and A def 1.
    QVector<GridColumnLayout> rows;
    for (const GridColumnLayout& row : layout)
        if (row.shown && !row.trueColumn.isEmpty())
            rows.push_back(row);
    // Stable, so rows of equal order keep their sequence from the layout.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.order < b.order; });

    QVector<GridColumnDef> defs;
    QVector<GridFooterDef> footers;
    QVector<GroupSummaryDef> groupSummaries;
    int groupDef = -1;
    for (int i = 0; i < rows.size(); ++i) {
        GridColumnDef def;
        def.layout = rows[i];
        def.kind = rows[i].editorKind();
        if (def.kind == EditorKind::Combo && options.comboAsText)
            def.kind = EditorKind::Text;
        if (def.kind == EditorKind::ValueList && options.statusLists)
            def.valueList = StatusEntries(rows[i].trueColumn);
        // Only money columns pass their decimals on to the model.
        if (def.kind != EditorKind::Money) {
            def.layout.decimals = 0;
        }
        // When no row matches, groupDef stays -1 and the grid is built ungrouped.
        if (!options.groupColumn.isEmpty()
            && rows[i].trueColumn.compare(options.groupColumn, Qt::CaseInsensitive) == 0)
            groupDef = i;

        bool groupAdded = false;
        // Position 1 puts the summary on the group's heading row; other values put it on the
        // footer row after the group's data.
        if (options.groupSummaries && rows[i].groupFooter) {
            groupSummaries.push_back({i, SummaryKindOf(rows[i].groupFooterKind),
                                      rows[i].groupFooterPosition == 1 ? SummaryPosition::GroupRow
                                                                       : SummaryPosition::Footer,
                                      rows[i].displayFormat});
            groupAdded = true;
        }
        bool footerAdded = false;
        if (options.footers && rows[i].footer) {
            footers.push_back({i, SummaryKindOf(rows[i].footerKind), rows[i].displayFormat});
            footerAdded = true;
        }
        // The label is a Count summary whose format has no placeholder, so the text appears
        // instead of the number. It needs a first column that got neither summary above, and it
        // does not depend on options.footers.
        if (i == 0 && !groupAdded && !footerAdded && options.totalRule) {
            footers.push_back({i, SummaryKind::Count, QStringLiteral("合计")});
            if (options.groupSummaries)
                groupSummaries.push_back({i, SummaryKind::Count, SummaryPosition::Footer, QStringLiteral("小计")});
        }
        defs.push_back(def);
    }

    // The model is filled first because the grouping model below reads columns and cells from it
    // as soon as it is constructed.
    model->setCheckColumn(options.checkColumn);
    model->setColumns(defs);
    model->setFooters(footers);
    model->setReadOnly(options.readOnly);

    QAbstractItemModel* shown = model;
    // The view may still be showing the old grouping model here, so deletion waits for the event
    // loop, after setModel has replaced it.
    if (state->grouped) {
        state->grouped->deleteLater();
        state->grouped = nullptr;
    }
    if (groupDef >= 0) {
        auto* grouped = new GroupedGridModel(model, view);
        // Without groupSummaries the rows are still grouped, but carry no summary texts.
        grouped->setGrouping(groupDef, options.groupSummaries ? groupSummaries : QVector<GroupSummaryDef>{});
        state->grouped = grouped;
        shown = grouped;
    }
    if (view->model() != shown)
        view->setModel(shown);
    // Hooks set on an earlier delegate are not copied to its replacement, so callers have to set
    // them after the build.
    if (!state->delegate || state->delegate->parent() != view) {
        state->delegate = new GridItemDelegate(model, view);
    } else if (view->itemDelegate() == state->delegate) {
        // The delegate knows the defs through the model it was made for.
        state->delegate->deleteLater();
        state->delegate = new GridItemDelegate(model, view);
    }
    view->setItemDelegate(state->delegate);

    // Includes columns the table lacks; those are also listed in skippedColumns.
    result.columnCount = int(defs.size());
    result.skippedColumns = model->missingColumns();
    if (defs.isEmpty())
        result.message = EmptyLayoutMessage();
    state->attach(shown, model);
    state->setMessage(result.message);
    return result;
}

// Footer row -------------------------------------------------------------------

GridFooter::GridFooter(QTableView* view, GridTableModel* model, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("GridFooter"));
    setFont(GridFont());
    setAutoFillBackground(true);
    // The texts are painted at the view's column positions, so resizing, moving or scrolling calls
    // for a repaint.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setModel(model);
}

void GridFooter::setModel(GridTableModel* model)
{
    // On the first call the connection is empty and nothing happens; later this stops the former
    // model from driving the footer.
    disconnect(connection_);
    model_ = model;
    if (model_)
        connection_ = connect(model_, &GridTableModel::footersChanged, this, [this] {
            fitColumns();
            update();
        });
    fitColumns();
    update();
}

// Measured in bold, as paintEvent draws it. The 10 extra pixels cover the margins of 4 on each
// side: a text of 60 asks for a column of 70, whose text cell is 62 wide.
int GridFooter::widthNeeded(int column) const
{
    if (!model_)
        return 0;
    const QString text = model_->footerText(column);
    if (text.isEmpty())
        return 0;
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text) + 10;
}

// Widens columns but never narrows them, and leaves hidden ones alone.
void GridFooter::fitColumns()
{
    if (!model_)
        return;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!view_->isColumnHidden(c) && view_->columnWidth(c) < widthNeeded(c))
            view_->setColumnWidth(c, widthNeeded(c));
}

QString GridFooter::textAt(int column) const { return model_ ? model_->footerText(column) : QString(); }

QSize GridFooter::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    return {100, QFontMetrics(bold).height() + 10};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawLine(rect().topLeft(), rect().topRight());
    if (!model_)
        return;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QWidget* viewport = view_->viewport();
    // The viewport's left edge in footer coordinates, which takes in the width of the row-number
    // header. With an origin of 40, a column at viewport position 100 and 80 wide gets its text at
    // 144, in 72 pixels.
    const QPoint origin = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0)));
    // Keeps a column scrolled partly out of sight from painting below the row-number header.
    p.setClipRect(QRect(origin.x(), 0, viewport->width(), height()));
    const int columns = model_->columnCount();
    for (int c = 0; c < columns; ++c) {
        if (view_->isColumnHidden(c))
            continue;
        const QString text = model_->footerText(c);
        if (text.isEmpty())
            continue;
        const int x = origin.x() + view_->columnViewportPosition(c);
        const QRect cell(x + 4, 1, view_->columnWidth(c) - 8, height() - 2);
        const GridColumnDef* sp = model_->def(c);
        const bool number = sp && (sp->kind == EditorKind::Money || sp->kind == EditorKind::Calculator);
        p.setPen(Qt::red);
        p.drawText(cell, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), text);
    }
}

// DataGrid ---------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("GridView"));
    model_ = new GridTableModel(this);
    ApplyGridLook(view_);
    view_->setModel(model_);
    // Created after setModel, because the footer's constructor already fits the view's columns to
    // the model.
    footer_ = new GridFooter(view_, model_, this);
    footer_->setVisible(false);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
}

GridItemDelegate* DataGrid::delegate() const { return GridDelegateOf(view_); }

GridBuildResult DataGrid::build(const QVector<GridColumnLayout>& layout, const GridBuildOptions& options)
{
    GridBuildResult result = BuildGrid(view_, layout, model_, options);
    // A rebuild that yields no footers hides the row again.
    footer_->setVisible(!model_->footers().isEmpty());
    return result;
}

void DataGrid::setRows(RowSet* rows) { model_->setRowSet(rows); }

void DataGrid::reload() { model_->reload(); }

// Label renaming ---------------------------------------------------------------

void ApplyLabelCaptions(QWidget* container, const QVector<GridColumnLayout>& labels)
{
    for (QLabel* label : container->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden is false for a label whose window is merely not shown yet, so captions can be
        // applied before showing. A label hidden by an earlier call is skipped and stays hidden.
        if (label->isHidden() || LabelKeepsCaption(label->objectName()) || label->text().isEmpty())
            continue;
        if (label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        // The present text is the lookup key, so a renamed label is looked up by its new caption
        // next time.
        const QString caption = RenamedLabelCaption(labels, label->text());
        label->setText(caption);
        // A field the layout hides goes with its label: no box without a caption.
        if (caption.isEmpty()) {
            label->hide();
            // Without a buddy, only the label disappears.
            if (QWidget* field = label->buddy())
                field->hide();
        }
    }
}
