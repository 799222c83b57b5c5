/*
 * Asks for the new database password and carries out the change. The dialog does no more than
 * collect two matching, non-empty entries; ChangeDatabasePasswordUnder then works with the
 * accepted text. It needs the folder exclusively before the task starts, rekeys and stores the
 * password on the task's thread, and returns the folder before reporting through told.
 */
#include "ui/admin/database_password_change.h"

#include "core/admin/database_rekey.h"
#include "ui/state/app.h"
#include "core/state/password_keyring.h"
#include "ui/admin/exclusive_folder_use.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewDatabasePasswordDialog::NewDatabasePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDatabasePasswordDialog"));
    setWindowTitle(QStringLiteral("修改数据库密码"));
    first_ = new QLineEdit(this);
    first_->setObjectName(QStringLiteral("newPasswordEdit"));
    second_ = new QLineEdit(this);
    second_->setObjectName(QStringLiteral("repeatPasswordEdit"));
    for (QLineEdit* edit : {first_, second_})
        edit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), first_);
    form->addRow(QStringLiteral("再输一次："), second_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NewDatabasePasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    inform_ = [this](const QString& text) { ShowInfo(text, this); };
}

QString NewDatabasePasswordDialog::password() const
{
    return first_->text();
}

// OK is connected here, so the dialog closes as accepted just when no refusal is found. The
// comparison comes first: "abc" and "" are reported as different, while two empty fields are
// reported as empty.
void NewDatabasePasswordDialog::accept()
{
    QString refusal;
    if (first_->text() != second_->text())
        refusal = kPasswordsDiffer;
    else if (first_->text().isEmpty())
        refusal = kDatabasePasswordEmpty;
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    inform_(refusal);
    // The first entry is kept, so after a mismatch the repeat alone has to be typed again.
    second_->clear();
    (refusal == kPasswordsDiffer ? second_ : first_)->setFocus();
}

void ChangeDatabasePasswordUnder(QWidget* owner, const QString& newPassword, FolderLock* folderLock,
                                 std::shared_ptr<PasswordKeyring> keyring, std::function<void(const QString&)> told)
{
    // No other process may have a file open while it is rekeyed.
    auto exclusive = std::make_shared<ExclusiveFolderUse>(folderLock);
    if (const Outcome taken = exclusive->take(); !taken.isOk()) {
        told(taken.message());
        return;
    }
    // Shared with the task and the callback, because the text must outlive this function's own
    // scope.
    auto text = std::make_shared<QString>();
    // The captures read App() here, before the task starts, so the worker uses values fixed at
    // that moment.
    RunTask(
        owner, kDatabasePasswordWaitText,
        [text, newPassword, keyring, database = App().database, folder = App().facts.appDir,
         operatorName = App().session.operatorName, keep = App().settings.backupsKept] {
            const PasswordChangeResult changed =
                ChangeDatabasePassword(database, newPassword, operatorName, QDateTime::currentDateTime(), keep);
            *text = changed.outcome.message();
            // A failed change leaves the keyring untouched, and the operator sees just the failure
            // message.
            if (!changed.outcome.isOk())
                return;
            // A null keyring counts as not kept. Neither case undoes the change; it merely selects
            // the second line of the message.
            const bool kept = keyring && keyring->store(folder, newPassword);
            *text += QLatin1Char('\n') + (kept ? kPasswordKeptInKeyring : kNoKeyringForPassword);
        },
        [exclusive, text, told] {
            // Given back before told runs, since a message box shown there would otherwise keep
            // other processes waiting.
            exclusive->giveBack();
            told(*text);
        },
        [exclusive] { exclusive->giveBack(); });
}
