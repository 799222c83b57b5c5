/*
 * Lets the logged-in operator set a new password or clear the present one. Both ways end in
 * runChange(), which runs the change as a task and then reports, emits changeFinished and closes
 * the dialog on success. Checks that need only the fields are made before the task, while a wrong
 * old password is known only from its result. An event filter on the three password fields turns
 * Enter into a step to the next field.
 */
#include "ui/app/change_password_dialog.h"

#include "core/auth/login.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/common/wait_window.h"
#include "ui/common/ui_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFrm_Clt_UserChangePWD"));
    setWindowTitle(QStringLiteral("更改登陆密码"));
    setModal(true);
    // Questions and messages go through these two function objects, so the methods below never
    // open a box directly.
    ask_ = [this](const QString& text) { return AskQuestion(text, this); };
    inform_ = [this](const QString& text) { ShowInfo(text, this); };

    operatorBox_ = new QComboBox(this);
    operatorBox_->setObjectName(QStringLiteral("ComboBox1"));
    // Shows the operator and offers no choice. runChange() takes the name from the session, not
    // from this box.
    operatorBox_->addItem(App().session.operatorName);
    operatorBox_->setEnabled(false);

    // Makes the three password fields alike. Installing the event filter here is what lets
    // eventFilter() see their keys.
    auto passwordEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        // Character 42 is the asterisk, shown in place of the style's own password sign.
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        edit->setMaxLength(kMaxPasswordLength);
        edit->setMinimumHeight(28);
        edit->installEventFilter(this);
        return edit;
    };
    oldEdit_ = passwordEdit("MaskEdit1");
    newEdit_ = passwordEdit("MaskEdit2");
    repeatEdit_ = passwordEdit("MaskEdit3");

    saveButton_ = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("BitBtn1"));
    closeButton_ = new QPushButton(QStringLiteral("退出(&C)"), this);
    closeButton_->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {saveButton_, closeButton_})
        b->setMinimumSize(90, 30);
    // Enter on a focused button presses it; in the fields it moves on (eventFilter).
    saveButton_->setAutoDefault(true);
    closeButton_->setAutoDefault(true);
    resetButton_ = new QToolButton(this);
    resetButton_->setObjectName(QStringLiteral("SpeedButton1"));
    resetButton_->setText(QStringLiteral("重置密码为空"));
    resetButton_->setAutoRaise(true);
    resetButton_->setCursor(Qt::PointingHandCursor);
    resetButton_->setStyleSheet(QStringLiteral("QToolButton { color: #1E5AA8; }"));

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    // The order here is the order on screen, from row 0 for the operator to row 3 for the repeated
    // password. A new field only needs another pair, but its tab order and Enter step are set
    // separately.
    const std::pair<const char*, QWidget*> rows[] = {
        {"操作员：", operatorBox_}, {"旧密码：", oldEdit_}, {"新密码：", newEdit_}, {"重复新密码：", repeatEdit_}};
    int row = 0;
    for (const auto& [text, field] : rows) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setBuddy(field);
        form->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(field, row, 1);
        ++row;
    }
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resetButton_);
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(18);
    column->addLayout(form);
    column->addStretch(1);
    column->addLayout(buttons);
    setFixedSize(400, 270);

    // Each call continues where the one before ended, so the sequence of these lines matters. The
    // reset button comes last, although it stands leftmost in its row, so Tab leads from the
    // fields straight to saving.
    setTabOrder(oldEdit_, newEdit_);
    setTabOrder(newEdit_, repeatEdit_);
    setTabOrder(repeatEdit_, saveButton_);
    setTabOrder(saveButton_, closeButton_);
    setTabOrder(closeButton_, resetButton_);
    oldEdit_->setFocus();

    connect(saveButton_, &QPushButton::clicked, this, &ChangePasswordDialog::save);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(resetButton_, &QToolButton::clicked, this, &ChangePasswordDialog::resetToEmpty);
}

void ChangePasswordDialog::save()
{
    // Compared first, as a mistyped repetition needs no task to be found. Two empty fields count
    // as equal and are passed on as a new password.
    if (newEdit_->text() != repeatEdit_->text()) {
        inform_(QStringLiteral("两次新密码不一致，请重新输入！"));
        newEdit_->setFocus();
        return;
    }
    // The fields already stop at the same limit while typing. This keeps the rule at the point of
    // saving too, should a field be set up differently.
    if (newEdit_->text().size() > kMaxPasswordLength) {
        inform_(QStringLiteral("新密码内容太长，请重新输入！"));
        newEdit_->setFocus();
        return;
    }
    runChange(kSetPassword, oldEdit_->text(), newEdit_->text());
}

void ChangePasswordDialog::resetToEmpty()
{
    // Reads none of the fields. The mode alone tells ChangePassword what is wanted, and the two
    // strings go along empty.
    if (ask_(QStringLiteral("是否确定重置登陆密码为空？")))
        runChange(kClearPassword, QString(), QString());
}

void ChangePasswordDialog::runChange(int mode, const QString& oldPassword, const QString& newPassword)
{
    const QString name = App().session.operatorName;
    // Starts out as a failure, so a task that ends without storing a result is not taken for a
    // success.
    auto result = std::make_shared<Outcome>(Outcome::failed(QStringLiteral("保存失败！")));
    QPointer<ChangePasswordDialog> self(this);
    // Name, mode and both passwords are copied into the task, which therefore needs neither the
    // fields nor the session while it runs.
    RunTask(
        this, kSavingText,
        [mode, oldPassword, newPassword, name, result] { *result = ChangePassword(mode, oldPassword, newPassword, name); },
        [self, result] {
            if (!result->isOk()) {
                self->inform_(result->message());
                // The wrong old password is recognised by its message alone. The wording must
                // match the one ChangePassword returns, or the cursor no longer jumps to the old
                // password.
                if (result->message() == QStringLiteral("旧密码错误！")) {
                    self->oldEdit_->setFocus();
                    self->oldEdit_->selectAll();
                }
            }
            // Emitted for success and failure alike, after any message was shown and before the
            // dialog closes.
            emit self->changeFinished(result->message());
            if (result->isOk())
                self->accept();
        });
}

bool ChangePasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the number pad, which Qt reports as
        // different keys.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks from the old password to the new one, to its repetition and then to the
            // save button. It does not save from a field: a further Enter on the focused button
            // does that.
            if (watched == oldEdit_)
                newEdit_->setFocus();
            else if (watched == newEdit_)
                repeatEdit_->setFocus();
            else if (watched == repeatEdit_)
                saveButton_->setFocus();
            else
                return false;
            // Marks the key as handled. Passed on, it would reach the dialog, which presses a
            // default button on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
