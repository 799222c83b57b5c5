#pragma once
// The small dialog "数据库密码" that asks for a database password: at the
// start when the chosen password does not open the files, and for a backup
// made with another password.

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

inline const QString kDatabasePasswordQuestion = QStringLiteral("数据库密码不能打开数据文件，请输入数据库密码：");
inline const QString kDatabasePasswordAgain = QStringLiteral("数据库密码不正确，请重新输入数据库密码：");
inline const QString kBackupPasswordQuestion =
    QStringLiteral("所选备份不能用当前的数据库密码打开，可能是用另一个数据库密码做的。请输入该备份的数据库密码：");

class DatabasePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabasePasswordDialog(const QString& question, QWidget* parent = nullptr);
    QString password() const;
    QLineEdit* passwordEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLineEdit* edit_;
    QPushButton* ok_;
};

// Shows the dialog modally: the typed password, nothing when cancelled.
std::optional<QString> AskDatabasePassword(const QString& question, QWidget* parent = nullptr);
