/*
 * Common part of the record dialogs: it loads the record that is current in a list, or starts an
 * empty one, and saves it through work that the concrete dialog prepares. start has to run before
 * the dialog is used; busy_ then bars saving until the load has landed, and again while a save
 * runs. A save works on a copy of the record in the background. A failure keeps the dialog open
 * with a message, while success copies the record into the list and, depending on the save mode,
 * clears the fields for another record or closes.
 */
#include "ui/master/master_edit_dialog.h"

#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/master/master_list_logic.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/master/load_failures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

MasterEditDialog::MasterEditDialog(MasterEditConfig config, int openMode, DataGrid* listGrid, QWidget* parent)
    : QDialog(parent)
    , config_(std::move(config))
    , openMode_(openMode)
    , listGrid_(listGrid)
{
    setWindowTitle(config_.caption);
    setModal(true);
    buttonBar_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(buttonBar_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    saveNew_ = new QPushButton(QStringLiteral("保存新增(&S)"), buttonBar_);
    saveExit_ = new QPushButton(QStringLiteral("保存退出(&A)"), buttonBar_);
    cancel_ = new QPushButton(QStringLiteral("取消退出(&C)"), buttonBar_);
    for (QPushButton* b : {saveNew_, saveExit_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(saveNew_, &QPushButton::clicked, this, &MasterEditDialog::saveNew);
    connect(saveExit_, &QPushButton::clicked, this, &MasterEditDialog::saveAndClose);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Open mode 1 changes the list's current record, whose key is read here; with no current row the
// key stays 0.
void MasterEditDialog::start()
{
    saveNew_->setEnabled(CheckAuthority(RefusalPath::MasterData, config_.module, AuthOp::Add).isOk());
    saveExit_->setEnabled(CheckAuthority(RefusalPath::MasterData, config_.module, AuthOp::Change).isOk());
    recordKey_ = 0;
    if (openMode_ == 1 && listGrid_) {
        const QModelIndex current = listGrid_->view()->currentIndex();
        RowSet* rows = listGrid_->model()->rowSet();
        if (current.isValid() && rows)
            recordKey_ = rows->integer(current.row(), config_.source.keyColumn);
    }
    if (openMode_ != 1)
        clearForNew();
    busy_ = true;
    // The background work gets copies of the configuration, key and database, so it needs nothing
    // of the dialog itself.
    const MasterEditConfig config = config_;
    const int key = recordKey_;
    const bool loadRecord = openMode_ == 1;
    auto loaded = std::make_shared<RowSet>();
    auto labels = std::make_shared<QVector<GridColumnLayout>>();
    QPointer<MasterEditDialog> self(this);
    const int operatorId = App().session.operatorId;
    const Database db = App().database;
    auto failures = std::make_shared<LoadFailures>();
    RunTask(
        this, kLoadingText,
        [=] {
            *labels = LoadLabelLayout(db, operatorId, config.layoutName);
            if (loadRecord)
                failures->note(LoadMasterRecord(db, *loaded, config.source, key));
        },
        [self, loaded, labels, loadRecord, failures] {
            // A field the operator's layout hides loses its label text.
            ApplyLabelCaptions(self->labelContainer(), *labels);
            if (loadRecord) {
                self->record_ = std::move(*loaded);
                // A key that matches no record gives no rows, and the fields are then not filled.
                if (self->record_.rowCount() > 0)
                    self->showRecord();
            }
            self->busy_ = false;
            if (QWidget* first = self->firstField())
                first->setFocus();
            ReportLoadFailures(*failures, self);
            emit self->taskFinished();
        });
    startExtraLoads();
}

void MasterEditDialog::saveNew()
{
    save(0);
}

void MasterEditDialog::saveAndClose()
{
    // Open mode 0 gives save mode 1, a new record; open mode 1 gives 2, a changed one. Save mode
    // 0, from saveNew, adds a record and keeps the dialog open.
    save(openMode_ + 1);
}

void MasterEditDialog::save(int saveMode)
{
    if (busy_)
        return;
    saveMode_ = saveMode;
    if (!validate())
        return;
    // prepareSave gets only a bare pointer to this copy, so the task also holds the shared pointer
    // to keep the copy alive until the work is done.
    auto saved = std::make_shared<RowSet>(record_);
    std::function<Outcome()> work = prepareSave(saveMode, saved.get());
    busy_ = true;
    auto answer = std::make_shared<Outcome>();
    QPointer<MasterEditDialog> self(this);
    RunTask(
        this, kSavingText,
        [work, answer, saved] {
            // An exception becomes a failed outcome, so the step that handles the answer can still
            // tell the user and release busy_.
            try {
                *answer = work();
            } catch (...) {
                *answer = Outcome::failed(QStringLiteral("保存失败！"));
            }
        },
        [self, answer, saved] {
            MasterEditDialog& d = *self;
            d.busy_ = false;
            d.lastAnswer_ = *answer;
            d.record_ = *saved;
            if (answer->isFailure()) {
                MasterInfo(answer->message(), &d);
                if (QWidget* first = d.firstField()) {
                    first->setFocus();
                    if (auto* edit = qobject_cast<QLineEdit*>(first))
                        edit->selectAll();
                }
                emit d.taskFinished();
                return;
            }
            // The list takes the record first, because preparing for the next one closes record_.
            d.copyToList();
            if (d.saveMode_ == 0) {
                d.clearForNew();
                d.record_.close();
                if (QWidget* first = d.firstField())
                    first->setFocus();
                emit d.taskFinished();
            } else {
                emit d.taskFinished();
                d.accept();
            }
        },
        [answer] {
            // The dialog went while its save ran: a failure is still told.
            if (answer->isFailure())
                MasterInfo(answer->message(), nullptr);
        });
}

void MasterEditDialog::copyToList()
{
    if (!listGrid_ || record_.rowCount() == 0)
        return;
    GridTableModel* model = listGrid_->model();
    RowSet* rows = model->rowSet();
    if (!rows || !rows->isOpen())
        return;
    int row = -1;
    // Save mode 2 overwrites the list's current row; modes 0 and 1 append one.
    if (saveMode_ == 2) {
        row = listGrid_->view()->currentIndex().row();
        if (row < 0)
            return;
        CopyRecordToListRow(record_, *rows, row, config_.copySkip);
        // The values went straight into the row set, so the model has to be reloaded to show them.
        model->reload();
    } else {
        row = model->appendRow();
        if (row < 0)
            return;
        CopyRecordToListRow(record_, *rows, row, config_.copySkip);
        model->reload();
        emit recordAddedToList();
    }
    // Comes after the reload and also makes the row current, so a lookup list can pick the new
    // record at once.
    listGrid_->view()->selectRow(row);
}
