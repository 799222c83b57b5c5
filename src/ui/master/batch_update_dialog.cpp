/*
 * Offers one combo box and reports the picked value and text to the caller. A kind with a negative
 * number gets two fixed entries in the constructor, while a dictionary kind stays empty until
 * start() has loaded its list. busy_ and loadFailed_ carry the state of that load from start() to
 * accept(), which checks both before it closes the dialog.
 */
#include "ui/master/batch_update_dialog.h"

#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

BatchUpdateDialog::BatchUpdateDialog(const BatchUpdateKind& kind, QWidget* parent) : QDialog(parent), kind_(kind)
{
    setObjectName(QStringLiteral("TFrm_AA_PatchEdit1"));
    setWindowTitle(QStringLiteral("批量更新"));
    label_ = new QLabel(kind.label, this);
    label_->setObjectName(QStringLiteral("Label4"));
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("BoxGoodsFlag"));
    box_->setMinimumWidth(200);
    box_->installEventFilter(this);
    ok_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok_->setObjectName(QStringLiteral("BitBtn2"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    cancel->setAutoDefault(false);
    // accept is virtual, so this connection still lands in the override below and its checks.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label_);
    row->addWidget(box_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    if (kind_.kind < 0) {
        box_->addItem(QStringLiteral("启用"), 0);
        box_->addItem(QStringLiteral("停用"), 1);
        box_->setCurrentIndex(1);
    }
}

void BatchUpdateDialog::start()
{
    if (kind_.kind < 0 || busy_)
        return;
    busy_ = true;
    auto rows = std::make_shared<RowSet>();
    // The loading step works on its own copy of the kind and shares rows with the filling step, so
    // neither depends on locals of start().
    const BatchUpdateKind kind = kind_;
    QPointer<BatchUpdateDialog> self(this);
    RunTask(
        this, kLoadingText,
        [rows, kind] {
            LoadDictionaryChoices(App().database, *rows, kind.dictionaryTable, kind.dictionaryKey);
        },
        [self, rows] {
            self->busy_ = false;
            if (!rows->isOpen()) {
                // Without the list 确定 would blank the field on every chosen row.
                self->loadFailed_ = true;
                // Entries of an earlier load go too. loadFailed_ is never reset, so accept()
                // refuses until the dialog is built anew.
                self->box_->clear();
                self->ok_->setEnabled(false);
                MasterInfo(kBatchListFailedText, self.data());
                return;
            }
            self->box_->clear();
            // The empty entry carries 0 and is selected below. Rows with the keys 3 and 5 give the
            // values 0, 3 and 5.
            self->box_->addItem(QString(), 0);
            for (int r = 0; r < rows->rowCount(); ++r)
                self->box_->addItem(rows->text(r, QStringLiteral("name")),
                                    rows->integer(r, self->kind_.dictionaryKey));
            self->box_->setCurrentIndex(0);
        });
}

void BatchUpdateDialog::accept()
{
    if (busy_ || loadFailed_)
        return;
    QDialog::accept();
}

// With no current entry the missing data converts to 0, which is also the value of the empty entry
// and of 启用.
int BatchUpdateDialog::value() const
{
    return box_->currentData().toInt();
}

QString BatchUpdateDialog::text() const
{
    return box_->currentText();
}

bool BatchUpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The first Enter only moves the focus to 确定 and is swallowed; a second one confirms.
            ok_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
