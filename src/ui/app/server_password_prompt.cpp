/*
 * Extends the plain password dialog with a check box and returns both inputs as one value. The
 * dialog lives on the stack of the asking function, so the answer is copied out before it goes.
 */
#include "ui/app/server_password_prompt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

ServerPasswordDialog::ServerPasswordDialog(const QString& question, QWidget* parent)
    : DatabasePasswordDialog(question, parent)
{
    setObjectName(QStringLiteral("ServerPasswordDialog"));
    setWindowTitle(QStringLiteral("数据库服务器密码"));
    remember_ = new QCheckBox(QStringLiteral("记住密码"), this);
    remember_->setObjectName(QStringLiteral("rememberBox"));
    remember_->setToolTip(QStringLiteral("把密码保存在桌面密钥环中，下次启动不再询问"));
    // Below the password, above the buttons.
    if (auto* column = qobject_cast<QBoxLayout*>(layout()))
        column->insertWidget(2, remember_);
}

AskedServerPassword ServerPasswordDialog::answer() const
{
    return {password(), remember_->isChecked()};
}

std::optional<AskedServerPassword> AskServerPassword(const QString& question, QWidget* parent)
{
    ServerPasswordDialog dialog(question, parent);
    // An empty password counts as a cancelled question, even when the dialog was accepted.
    if (dialog.exec() != QDialog::Accepted || dialog.password().isEmpty())
        return std::nullopt;
    return dialog.answer();
}
