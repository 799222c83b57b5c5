/*
 * Lets an operator change the columns of one grid in a modal dialog, from a rights check through
 * loading and editing to saving or going back to the defaults. rows_ is the shared state: load()
 * replaces it, the grid works on it through a pointer, and save() sends a copy. Each task sets
 * busy_, works in the background on values copied beforehand, and comes back to the dialog to
 * clear busy_ and emit taskFinished. A restore that succeeds goes on into load(), which ends it.
 */
#include "ui/grids/grid_layout_editor.h"

#include "core/auth/authority.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/grids/grid_view.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// The five columns the editor shows; whole numbers are money cells without decimals.
QVector<GridColumnLayout> EditorLayout()
{
    const int text = int(EditorKind::Text);
    const int money = int(EditorKind::Money);
    return FixedLayout({{"d_colcaption", "系统列名", 160, text, true},
                        {"m_colcaption", "自定义列名", 180, text, false},
                        {"m_colwidth", "自定义列宽", 100, money, false},
                        {"m_colno", "自定义顺序", 100, money, false},
                        {"m_showflag", "显示列", 70, int(EditorKind::CheckBox), false}});
}

} // namespace

GridLayoutEditor::GridLayoutEditor(const QString& layoutName, QWidget* parent)
    : QDialog(parent), layoutName_(layoutName)
{
    setObjectName(QStringLiteral("TFrm_Clt_GridCfg"));
    setWindowTitle(QStringLiteral("表格列配置"));
    // Messages go through these two so that setMessageHandlers() can replace the boxes; load()
    // uses neither, so the constructor can start it before a caller sets handlers.
    info_ = [this](const QString& text) { ShowInfo(text, this); };
    ask_ = [this](const QString& text) { return AskQuestion(text, this); };

    auto* title = new QLabel(QStringLiteral("表格：") + layoutName, this);
    title->setObjectName(QStringLiteral("LB_Fixed1"));
    grid_ = new DataGrid(this);
    grid_->build(EditorLayout());
    grid_->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->view()->horizontalHeader()->setSectionsMovable(false);
    // The grid is given the address of rows_, so load() assigns new content to the same object and
    // then calls showRows().
    grid_->setRows(&rows_);

    restoreButton_ = new QPushButton(QStringLiteral("恢复默认列配置"), this);
    restoreButton_->setObjectName(QStringLiteral("SpeedButton7"));
    // In a QDialog, Enter can press an auto-default button; here the key is needed to finish a
    // cell edit.
    restoreButton_->setAutoDefault(false);
    saveButton_ = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("BitBtn1"));
    saveButton_->setAutoDefault(false);
    closeButton_ = new QPushButton(QStringLiteral("退出(&C)"), this);
    closeButton_->setObjectName(QStringLiteral("BitBtn3"));
    closeButton_->setAutoDefault(false);
    connect(restoreButton_, &QPushButton::clicked, this, &GridLayoutEditor::restoreDefaults);
    connect(saveButton_, &QPushButton::clicked, this, &GridLayoutEditor::save);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restoreButton_);
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    // Three quarters of the main window's client area, at most 760 wide: 1200 by 800 gives 900,
    // cut to 760, by 600.
    if (const QSize client = MainClientSize(); client.width() > 0 && client.height() > 0)
        resize(std::min(client.width() / 4 * 3, 760), client.height() / 4 * 3);
    else
        resize(700, 520);
    load();
}

void GridLayoutEditor::setMessageHandlers(std::function<void(const QString&)> info,
                                         std::function<bool(const QString&)> ask)
{
    info_ = std::move(info);
    ask_ = std::move(ask);
}

void GridLayoutEditor::showRows() { grid_->reload(); }

void GridLayoutEditor::load()
{
    busy_ = true;
    auto loaded = std::make_shared<LoadedLayout>();
    // The work takes copies and a shared result, so it needs nothing of the dialog, which may be
    // gone before it ends.
    const QString name = layoutName_;
    const int operatorId = App().session.operatorId;
    RunTask(
        this, kLoadingText, [loaded, name, operatorId] { *loaded = LoadGridLayoutRows(operatorId, name, false); },
        [this, loaded] {
            rows_ = std::move(loaded->rows);
            showRows();
            // Cleared after the rows are shown and before the signal, so a receiver of
            // taskFinished finds the dialog ready.
            busy_ = false;
            emit taskFinished();
        });
}

void GridLayoutEditor::save()
{
    // Post a pending cell edit first.
    grid_->view()->setCurrentIndex(QModelIndex());
    // Set when the task starts, so EditGridLayout() returns true even if the dialog closes before
    // it ends.
    changed_ = true;
    busy_ = true;
    auto snapshot = std::make_shared<RowSet>(rows_);
    auto saved = std::make_shared<Outcome>();
    const QString name = layoutName_;
    const int operatorId = App().session.operatorId;
    RunTask(
        this, kSavingText, [snapshot, saved, name, operatorId] { *saved = SaveOperatorLayout(operatorId, name, *snapshot); },
        [this, saved] {
            if (saved->isOk())
                rows_.acceptChanges();
            // busy_ falls before the message, which may wait for the user; the signal follows once
            // info_ returns.
            busy_ = false;
            info_(saved->isOk() ? QStringLiteral("保存成功！") : saved->message());
            emit taskFinished();
        },
        [saved] {
            // The editor went while it saved: a failure is still told.
            if (!saved->isOk())
                ShowInfo(saved->message());
        });
}

void GridLayoutEditor::restoreDefaults()
{
    if (!ask_(QStringLiteral("是否确定恢复默认列配置？")))
        return;
    changed_ = true;
    busy_ = true;
    auto reset = std::make_shared<Outcome>();
    const QString name = layoutName_;
    const int operatorId = App().session.operatorId;
    RunTask(
        this, QStringLiteral("正在恢复默认列配置，请稍候......"),
        [reset, name, operatorId] { *reset = ResetOperatorLayout(operatorId, name); },
        [this, reset] {
            if (!reset->isOk()) {
                busy_ = false;
                info_(reset->message());
                emit taskFinished();
                return;
            }
            // On success busy_ stays set through the reload, and load() emits the one
            // taskFinished; edits not yet saved are replaced by the loaded rows.
            load();
        });
}

Outcome CheckGridLayoutEditor()
{
    return CheckAuthority(RefusalPath::StaffDirectory, AuthModule::GridLayouts, AuthOp::Add);
}

// False also stands for a refusal, so it tells the caller just that no save or restore was begun.
bool EditGridLayout(const QString& layoutName, QWidget* parent)
{
    const Outcome allowed = CheckGridLayoutEditor();
    if (!allowed.isOk()) {
        ShowInfo(allowed.message(), parent);
        return false;
    }
    GridLayoutEditor editor(layoutName, parent);
    editor.exec();
    return editor.changed();
}
