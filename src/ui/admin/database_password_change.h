#pragma once
// "修改数据库密码" of 系统设置: the new password asked twice, then all three
// database files rekeyed while the program has the data folder to itself, and
// the new password kept in the desktop keyring when one takes it.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class FolderLock;
class PasswordKeyring;
class QLineEdit;

inline const QString kPasswordsDiffer = QStringLiteral("两次输入的密码不一致！");
inline const QString kPasswordKeptInKeyring = QStringLiteral("新密码已保存到桌面密钥环。");
inline const QString kNoKeyringForPassword = QStringLiteral("没有可用的桌面密钥环：以后启动时需要输入数据库密码。");
inline const QString kDatabasePasswordWaitText = QStringLiteral("正在修改数据库密码，请稍候......");

// The new password twice; OK is refused (with the reason) while the two
// differ or are empty.
class NewDatabasePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewDatabasePasswordDialog(QWidget* parent = nullptr);
    QString password() const;
    QLineEdit* firstEdit() const { return first_; }
    QLineEdit* secondEdit() const { return second_; }

    // The information box; tests replace it so nothing blocks.
    using InfoHook = std::function<void(const QString&)>;
    void setInfoHook(InfoHook hook) { inform_ = std::move(hook); }

    void accept() override;

private:
    QLineEdit* first_;
    QLineEdit* second_;
    InfoHook inform_;
};

// Changes the database password to newPassword: the data folder taken
// exclusively through folderLock (null: a lock of its own; refused with the
// lock's message while another process works there), the change on a thread
// of its own under owner's wait window, the folder given back, and the
// password kept in keyring (may be null) for the data folder. told gets what
// happened, on the user-interface thread, while owner exists.
void ChangeDatabasePasswordUnder(QWidget* owner, const QString& newPassword, FolderLock* folderLock,
                                 std::shared_ptr<PasswordKeyring> keyring, std::function<void(const QString&)> told);
