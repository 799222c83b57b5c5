/*
 * Edits function settings and numbering rules in two grids and writes both in a single packet. The
 * constructor builds the grids and ends by starting the load, whose finishing callback fills
 * settings_ and rules_. An edited rule row is posted at once, so dependent values in it are up to
 * date before anything is saved. Loading, saving and changing the database password share the
 * counter pending_, and the two actions refuse to start while it is above zero. A successful save
 * closes the dialog and sets saved_, which the registered handler reads to decide on a reload.
 */
#include "ui/admin/system_settings_dialog.h"

#include "core/admin/database_rekey.h"
#include "core/admin/system_settings.h"
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/state/password_keyring.h"
#include "ui/admin/database_password_change.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

SystemSettingsDialog::SystemSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_SysCfg"));
    setWindowTitle(QStringLiteral("系统设置"));
    setMinimumSize(835, 500);
    // Three quarters of the main client area, with the minimum size as the floor: 1600 by 600
    // gives 1200 by 500.
    resize(std::max(835, MainClientSize().width() * 3 / 4), std::max(500, MainClientSize().height() * 3 / 4));
    auto* tabs = new QTabWidget(this);
    settingsGrid_ = new DataGrid(tabs);
    settingsGrid_->setObjectName(QStringLiteral("cxGDBTV_M1"));
    // The grid works on the member itself, so its edits are what save() later packs, and load()
    // only has to assign new rows and call reload().
    settingsGrid_->setRows(&settings_);
    // A fixed layout: its columns are known, nothing to tell.
    static_cast<void>(settingsGrid_->build(FixedLayout({{"name", "功能名称", 180},
                                      {"cfgvalues", "值", 120, 0, false},
                                      {"remark", "说明", 420}})));
    tabs->addTab(settingsGrid_, QStringLiteral("功能设置"));
    rulesGrid_ = new DataGrid(tabs);
    rulesGrid_->setObjectName(QStringLiteral("cxGDBTV_M2"));
    rulesGrid_->setRows(&rules_);
    // The layout rows take the editor kind as a number, hence the casts.
    const int combo = int(EditorKind::Combo);
    const int check = int(EditorKind::CheckBox);
    // A fixed layout: its columns are known, nothing to tell.
    static_cast<void>(rulesGrid_->build(FixedLayout({{"billtype", "单据类型", 100},
                                   {"billmark", "单据单号", 80, 0, false},
                                   {"codetype", "编号方式", 90, combo, false},
                                   {"separator", "分隔符", 60, combo, false},
                                   {"startno", "起始编号", 90, combo, false},
                                   {"dateseparator", "日期包含分隔符", 100, check, false},
                                   {"notype", "当日日期连续流水", 110, check, false},
                                   {"departmentlimit", "按部门生成编号", 100, check, false},
                                   {"example", "示例", 180}})));
    // The proposals are tied to a column by its field name, so these names must match those in the
    // layout above.
    rulesGrid_->delegate()->setProposals(QStringLiteral("codetype"), NumberingDateParts());
    rulesGrid_->delegate()->setProposals(QStringLiteral("separator"), NumberingSeparators());
    rulesGrid_->delegate()->setProposals(QStringLiteral("startno"), NumberingStartNumbers());
    tabs->addTab(rulesGrid_, QStringLiteral("编号设置"));
    // A changed rule row shows its allowed values and its example at once.
    connect(rulesGrid_->model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        // Posting and refreshing the row can raise dataChanged again. posting_ stops that inner
        // signal, which would otherwise run this handler in an endless loop. The range check
        // covers signals that do not point at an existing rule.
        if (posting_ || from.row() < 0 || from.row() >= rules_.rowCount())
            return;
        posting_ = true;
        PostNumberingRule(rules_, from.row());
        rulesGrid_->model()->refreshRow(from.row());
        posting_ = false;
    });

    auto* saveButton = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton->setObjectName(QStringLiteral("BitBtn4"));
    auto* close = new QPushButton(QStringLiteral("退出(&C)"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    databasePasswordButton_ = new QPushButton(QStringLiteral("修改数据库密码"), this);
    databasePasswordButton_->setObjectName(QStringLiteral("DbPasswordButton"));
    // A server's database has no file password: the button is the files' alone.
    databasePasswordButton_->setVisible(IsAdministrator() && DatabasePasswordChangeAllowed(App().database).isOk());
    // Keeps Enter, pressed to finish a cell, from also saving or leaving the dialog.
    for (QPushButton* b : {saveButton, close, databasePasswordButton_})
        b->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &SystemSettingsDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(databasePasswordButton_, &QPushButton::clicked, this, &SystemSettingsDialog::changeDatabasePassword);
    // Defaults that setKeyring() and setInfoHook() may replace after construction. Both members
    // are read only when an action runs, so a replacement made before that takes effect.
    keyring_ = DesktopKeyring();
    inform_ = [this](const QString& text) { MasterInfo(text, this); };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(databasePasswordButton_);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    // Comes last because the finishing callback reloads both grids, which must be built by then.
    load();
}

void SystemSettingsDialog::load()
{
    // Counts as busy until the rows have arrived, so save() cannot pack the still empty row sets
    // over the stored settings.
    ++pending_;
    // The task fills these shared sets instead of the members, which the grids are reading. They
    // also stay valid if the dialog is destroyed first.
    auto settings = std::make_shared<RowSet>();
    auto rules = std::make_shared<RowSet>();
    QPointer<SystemSettingsDialog> self(this);
    RunTask(
        this, kLoadingText,
        [db = App().database, settings, rules] {
            LoadSystemSettings(db, *settings, *rules);
        },
        [self, settings, rules] {
            if (!self)
                return;
            self->settings_ = *settings;
            self->rules_ = *rules;
            self->settingsGrid_->reload();
            self->rulesGrid_->reload();
            --self->pending_;
        });
}

void SystemSettingsDialog::commitEdits()
{
    for (DataGrid* grid : {settingsGrid_, rulesGrid_}) {
        QTableView* view = grid->view();
        const QModelIndex current = view->currentIndex();
        // Leaving the current cell makes the view commit and close an open editor. The next line
        // puts the cell back, so the user's place is kept if the save fails.
        view->setCurrentIndex({});
        view->setCurrentIndex(current);
    }
}

void SystemSettingsDialog::save()
{
    if (busy())
        return;
    // Must precede the packet. A value still standing in an open editor is not yet in settings_ or
    // rules_ and would be missing from the save.
    commitEdits();
    ++pending_;
    // Packet and operator are both fixed here, before the task starts, so the task does not read
    // the dialog or the session while it runs.
    const SavePacket packet = SystemSettingsPacket(settings_, rules_);
    auto answer = std::make_shared<Outcome>();
    const ActingOperator actor = App().session.acting();
    QPointer<SystemSettingsDialog> self(this);
    RunTask(
        this, kSavingText, [db = App().database, packet, actor, answer] { *answer = ExecuteSavePacket(db, packet, actor).outcome; },
        [self, answer] {
            if (!self)
                return;
            // Lowered before the message, so the dialog is ready for another try once the box is
            // closed. After a failure it stays open with the edits in its grids.
            --self->pending_;
            if (!answer->isOk()) {
                self->inform_(answer->message());
                return;
            }
            // Set before accept(), as the caller asks saved() once exec() has returned.
            self->saved_ = true;
            self->accept();
        });
}

void SystemSettingsDialog::changeDatabasePassword()
{
    if (busy())
        return;
    // The button is hidden where these checks fail, but the slot is public and can be called
    // without it, so both are made again. The right of the operator comes first, then the kind of
    // database, each refusing with its own message.
    if (const Outcome allowed = CheckAdministrator(); !allowed.isOk()) {
        inform_(allowed.message());
        return;
    }
    if (const Outcome allowed = DatabasePasswordChangeAllowed(App().database); !allowed.isOk()) {
        inform_(allowed.message());
        return;
    }
    NewDatabasePasswordDialog ask(this);
    if (ask.exec() != QDialog::Accepted)
        return;
    // Raised only after the new password was accepted, so cancelling the question leaves nothing
    // to undo.
    ++pending_;
    QPointer<SystemSettingsDialog> self(this);
    // Success and failure come back through this one callback as a text to show. The dialog stays
    // open either way and saved_ is untouched.
    ChangeDatabasePasswordUnder(this, ask.password(), folderLock_, keyring_, [self](const QString& text) {
        if (!self)
            return;
        --self->pending_;
        self->inform_(text);
    });
}

void RegisterSystemSettings(MainWindow& main, FolderLock* folderLock)
{
    // The handler keeps both the reference and the pointer, so the main window and a given folder
    // lock must live as long as it can be called.
    main.registerHandler(QStringLiteral("B_S_SysSet"), [&main, folderLock] {
        SystemSettingsDialog dialog(&main);
        // Has to be set before exec(), during which the password change may use it.
        dialog.setFolderLock(folderLock);
        dialog.exec();
        // Asks saved() instead of the result of exec(), so closing the dialog or changing only the
        // database password does not reload the application state.
        if (dialog.saved())
            main.reloadAfterChange();
    });
}
