/*
 * Asks for a password in a small modal dialog and hands it back as an optional value.
 * AskDatabasePassword builds the dialog, runs it and reads the field; the confirm button follows
 * the field's content, so an empty entry cannot be confirmed with it.
 */
#include "ui/app/database_password_prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The caller supplies the question, so one dialog serves the first request, a repeated one and a
// backup.
DatabasePasswordDialog::DatabasePasswordDialog(const QString& question, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabasePasswordDialog"));
    setWindowTitle(QStringLiteral("数据库密码"));
    auto* label = new QLabel(question, this);
    label->setWordWrap(true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("passwordEdit"));
    edit_->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // An empty password opens no encrypted file.
    ok_->setEnabled(false);
    // textChanged comes only with a change, hence the button's disabled start above. Blanks are
    // not trimmed: a single space enables it.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString DatabasePasswordDialog::password() const
{
    return edit_->text();
}

// Cancelling and an empty entry both give nothing, so a returned value is never an empty string.
// The text is read while the dialog still exists; it is destroyed on return.
std::optional<QString> AskDatabasePassword(const QString& question, QWidget* parent)
{
    DatabasePasswordDialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.password().isEmpty())
        return std::nullopt;
    return dialog.password();
}
