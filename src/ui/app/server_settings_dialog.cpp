/*
 * Edits the server address kept for the data folder and can try it out without saving it. Testing
 * and saving are independent: each reads the trimmed text afresh, checks its form and treats empty
 * text as the choice of the local files. A test goes through probe(), which logs in on a
 * background task, then comes back to the dialog to show the outcome, or to ask for a password and
 * run once more. Keyring, password question and information box are replaceable members, so the
 * same flow runs with substitutes.
 */
#include "ui/app/server_settings_dialog.h"

#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"
#include "ui/app/server_password_prompt.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/state/app.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kConnectingText = QStringLiteral("正在连接数据库服务器，请稍候……");

} // namespace

ServerSettingsDialog::ServerSettingsDialog(const QString& dataFolder, int expectedRevision, QWidget* parent)
    : QDialog(parent),
      dataFolder_(dataFolder),
      expectedRevision_(expectedRevision),
      keyring_(ServerPasswordKeyring()),
      ask_([this](const QString& question) { return AskServerPassword(question, this); }),
      inform_([this](const QString& text) { ShowInfo(text, this); })
{
    setObjectName(QStringLiteral("ServerSettingsDialog"));
    setWindowTitle(QStringLiteral("数据库服务器"));
    auto* explanation = new QLabel(
        QStringLiteral("几台电脑共用一个 PostgreSQL 数据库服务器时，在此填写它的地址："
                       "postgresql://用户@主机:端口/数据库（可加 ?sslmode=verify-full&sslrootcert=CA证书文件）。"
                       "密码不写在地址中，取自 ~/.pgpass 或桌面密钥环，否则启动时询问。"
                       "留空则使用本机数据文件夹中的数据文件。"),
        this);
    explanation->setWordWrap(true);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("addressEdit"));
    address_->setPlaceholderText(QStringLiteral("postgresql://用户@主机:5432/数据库"));
    test_ = new QPushButton(QStringLiteral("测试连接"), this);
    test_->setObjectName(QStringLiteral("testButton"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("resultLabel"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("saveButton"));
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(test_, &QPushButton::clicked, this, &ServerSettingsDialog::testConnection);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerSettingsDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QStringLiteral("服务器地址："), this));
    addressRow->addWidget(address_, 1);
    addressRow->addWidget(test_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(addressRow);
    layout->addWidget(result_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(560);

    QString kept;
    // A file that cannot be read does not stop the dialog: the reason appears in the result label,
    // and a new address can still be typed and saved.
    if (const Outcome read = ReadServerChoiceFile(dataFolder_, kept); !read.isOk())
        showResult(read);
    address_->setText(kept);
}

QString ServerSettingsDialog::address() const
{
    return address_->text().trimmed();
}

void ServerSettingsDialog::showResult(const Outcome& outcome)
{
    result_->setStyleSheet(outcome.isOk() ? QStringLiteral("color: #1B7F3B;") : QStringLiteral("color: #B00020;"));
    result_->setText(outcome.message());
}

void ServerSettingsDialog::testConnection()
{
    const QString uri = address();
    if (uri.isEmpty()) {
        showResult(Outcome::ok(QStringLiteral("未填写服务器地址：使用本机数据文件夹中的数据文件。")));
        return;
    }
    if (const Outcome valid = CheckServerUri(uri); !valid.isOk()) {
        showResult(valid);
        return;
    }
    probe(uri, std::nullopt);
}

// Works in two halves that share found: the first lambda fills it, the second reads it. typed is
// empty on the first run and holds the user's answer on the second, which limits a test to two
// runs and one question.
void ServerSettingsDialog::probe(const QString& uri, const std::optional<AskedServerPassword>& typed)
{
    // Counted up here and down in the finishing lambda, so busy() follows the task: 1 during the
    // first run, 0 while the question is open, 1 again during the second run.
    ++pending_;
    test_->setEnabled(false);
    // Shared ownership keeps the result alive for both lambdas even if the dialog is destroyed
    // meanwhile. The background lambda works on copies and does not touch the dialog's members.
    auto found = std::make_shared<ServerProbe>();
    QPointer<ServerSettingsDialog> self(this);
    RunTask(
        this, kConnectingText,
        [found, uri, typed, keyring = keyring_, revision = expectedRevision_] {
            if (typed) {
                *found = ProbeServer({uri, typed->password}, revision);
                // Stored after a successful login, so a mistyped password does not reach the
                // keyring. A store that fails leaves the test's outcome as it is.
                if (found->outcome.isOk() && typed->remember && keyring)
                    (void)keyring->store(uri, typed->password);
                return;
            }
            *found = ProbeServer({uri, {}}, revision);
            // The keyring is consulted once a login without a password has come back asking for
            // one. The second login replaces the first result, so its needsPassword decides
            // whether the user is asked.
            if (found->needsPassword && keyring) {
                if (const std::optional<QString> kept = keyring->lookup(uri); kept && !kept->isEmpty())
                    *found = ProbeServer({uri, *kept}, revision);
            }
        },
        [self, found, uri, typed] {
            if (!self)
                return;
            --self->pending_;
            self->test_->setEnabled(true);
            // Asked once: a typed password the server refuses is reported, not asked again.
            if (found->needsPassword && !typed && self->ask_) {
                // A cancelled question falls through to showResult(), which then reports the
                // outcome that led to the question.
                if (const std::optional<AskedServerPassword> asked = self->ask_(ServerPasswordQuestion(uri))) {
                    // The second run shows its own result, so this one returns without showing
                    // anything.
                    self->probe(uri, asked);
                    return;
                }
            }
            self->showResult(found->outcome);
        });
}

void ServerSettingsDialog::save()
{
    const QString uri = address();
    // Empty text skips the address check, because it stands for the local files and is a valid
    // choice to save.
    if (const Outcome valid = uri.isEmpty() ? Outcome::ok() : CheckServerUri(uri); !valid.isOk()) {
        inform_(valid.message());
        return;
    }
    if (const Outcome written = WriteServerChoice(dataFolder_, uri); !written.isOk()) {
        inform_(written.message());
        return;
    }
    saved_ = true;
    inform_(uri.isEmpty() ? QStringLiteral("已改为使用本机数据文件夹中的数据文件，重新启动程序后生效。")
                          : QStringLiteral("数据库服务器地址已保存，重新启动程序后生效。"));
    accept();
}

void ShowServerSettings(QWidget* parent)
{
    ServerSettingsDialog dialog(App().facts.appDir, App().facts.dbRevision, parent);
    dialog.exec();
}
