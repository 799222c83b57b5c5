/*
 * Lets the logged-in operator edit three preferences and save them. The fields are filled from the
 * session when the dialog is made; save() takes the checked values from them and writes them in a
 * task, with saving_ holding off a second save meanwhile. saveFinished then either reports the
 * error and leaves the dialog open, or copies the values into the session and closes it. The
 * session therefore changes only after the write has succeeded.
 */
#include "ui/app/my_settings_dialog.h"

#include "core/admin/company_info.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/common/ui_texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

MySettingsDialog::MySettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_MyCfg"));
    setWindowTitle(QStringLiteral("我的设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    minutesEdit_ = new QLineEdit(this);
    minutesEdit_->setObjectName(QStringLiteral("Edit1"));
    minutesEdit_->setMaximumWidth(90);
    previewCheck_ = new QCheckBox(QStringLiteral("打印单据前先预览"), this);
    previewCheck_->setObjectName(QStringLiteral("CheckBox1"));
    previewAfterSaveCheck_ = new QCheckBox(QStringLiteral("保存单据后直接打印预览"), this);
    previewAfterSaveCheck_->setObjectName(QStringLiteral("CheckBox2"));
    saveButton_ = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("BitBtn1"));
    closeButton_ = new QPushButton(QStringLiteral("退出(&C)"), this);
    closeButton_->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {saveButton_, closeButton_}) {
        // An auto-default button would be pressed by Enter anywhere in the dialog. Enter in the
        // minutes field is handled by eventFilter instead.
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }

    auto* minutesRow = new QHBoxLayout;
    minutesRow->addWidget(new QLabel(QStringLiteral("离开锁定时间："), this));
    minutesRow->addWidget(minutesEdit_);
    auto* hint = new QLabel(QStringLiteral("分钟（0 表示不自动锁定）"), this);
    minutesRow->addWidget(hint);
    minutesRow->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(12);
    layout->addLayout(minutesRow);
    layout->addWidget(previewCheck_);
    layout->addWidget(previewAfterSaveCheck_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(400, 190);

    setTabOrder(minutesEdit_, previewCheck_);
    setTabOrder(previewCheck_, previewAfterSaveCheck_);
    setTabOrder(previewAfterSaveCheck_, saveButton_);
    setTabOrder(saveButton_, closeButton_);

    const AppState& s = App();
    minutesEdit_->setText(QString::number(s.session.idleMinutes));
    previewCheck_->setChecked(s.session.printPreview);
    previewAfterSaveCheck_->setChecked(s.session.printAfterSave);

    // The filter sees the field's events before the field does, which lets it take Enter away and
    // check the text when the focus leaves.
    minutesEdit_->installEventFilter(this);
    info_ = [this](const QString& text) { ShowInfo(text, this); };
    connect(saveButton_, &QPushButton::clicked, this, &MySettingsDialog::save);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString MySettingsDialog::CheckedMinutesText(const QString& text)
{
    bool ok = false;
    // toInt fails on empty text, letters and numbers too large for an int, so these become "0".
    // "-5" converts but is negative and becomes "0" too, while " 15 " gives 15 and is kept with
    // its blanks.
    const int minutes = text.trimmed().toInt(&ok);
    return ok && minutes >= 0 ? text : QStringLiteral("0");
}

void MySettingsDialog::normalizeMinutes()
{
    const QString checked = CheckedMinutesText(minutesEdit_->text());
    // setText moves the caret and clears the undo history, so a text that is already valid is left
    // alone.
    if (checked != minutesEdit_->text())
        minutesEdit_->setText(checked);
}

void MySettingsDialog::focusMinutes()
{
    minutesEdit_->setFocus();
    // Passing false drops any selection, so typing adds to the number and does not replace it.
    minutesEdit_->end(false);
}

void MySettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusMinutes();
    // Showing a dialog gives its first field a focus event that selects the whole
    // text; the caret goes back to the end once that has happened.
    QMetaObject::invokeMethod(this, &MySettingsDialog::focusMinutes, Qt::QueuedConnection);
}

bool MySettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == minutesEdit_) {
        // The event is not consumed here, so the line edit still handles the loss of focus itself.
        if (event->type() == QEvent::FocusOut) {
            normalizeMinutes();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the main key and Enter the one on the keypad. Returning true keeps the key
            // from the line edit, and so from the dialog's own handling of Enter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                save();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MySettingsDialog::save()
{
    // saving_ goes back to false in saveFinished, so a click or Enter while the write is running
    // does nothing.
    if (saving_)
        return;
    // Enter reaches save() without the field losing the focus, so the text may still be unchecked.
    // Afterwards the conversion below cannot fail: "abc" has become "0".
    normalizeMinutes();
    const int minutes = minutesEdit_->text().trimmed().toInt();
    const bool preview = previewCheck_->isChecked();
    const bool printAfterSave = previewAfterSaveCheck_->isChecked();

    // Taken before the task starts, so the record written belongs to the operator who asked for
    // the save.
    const QString operatorName = App().session.operatorName;

    saving_ = true;
    // The task fills this and the finishing step reads it; shared ownership keeps it alive for
    // both lambdas, even after save() has returned.
    auto result = std::make_shared<Outcome>();
    QPointer<MySettingsDialog> self(this);
    RunTask(
        this, kSavingText, [=] { *result = SaveOperatorPreferences(App().database, operatorName, minutes, preview, printAfterSave); },
        [self, result, minutes, preview, printAfterSave] {
            if (self)
                self->saveFinished(*result, minutes, preview, printAfterSave);
        });
}

void MySettingsDialog::saveFinished(const Outcome& result, int minutes, bool preview, bool printAfterSave)
{
    // Cleared on success and failure alike, so a failed save can be tried again.
    saving_ = false;
    if (!result.isOk()) {
        if (info_)
            info_(result.message());
        // The wait window may have taken the activation; the operator goes on here.
        activateWindow();
        focusMinutes();
        return;
    }
    AppState& s = App();
    // These are the values given to the write, not read again from the fields, so the session
    // matches what was saved.
    s.session.idleMinutes = minutes;
    s.session.printPreview = preview;
    s.session.printAfterSave = printAfterSave;
    accept();
}
