#pragma once
// "更改登陆密码": the logged-in operator changes his password (the old one is
// asked for) or resets it to empty (after a question). The dialog closes when
// the change was saved and stays open with the message otherwise.

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);

    // The question and information boxes; tests replace them so nothing blocks.
    using QuestionHook = std::function<bool(const QString&)>;
    using InfoHook = std::function<void(const QString&)>;
    void setQuestionHook(QuestionHook hook) { ask_ = std::move(hook); }
    void setInfoHook(InfoHook hook) { inform_ = std::move(hook); }

    // The longest password the dialog accepts.
    static constexpr int kMaxPasswordLength = 50;

signals:
    // A change ran to its end (result empty on success, else the message shown).
    void changeFinished(const QString& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    void resetToEmpty();
    void runChange(int mode, const QString& oldPassword, const QString& newPassword);

    QComboBox* operatorBox_ = nullptr;
    QLineEdit* oldEdit_ = nullptr;
    QLineEdit* newEdit_ = nullptr;
    QLineEdit* repeatEdit_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QToolButton* resetButton_ = nullptr;

    QuestionHook ask_;
    InfoHook inform_;
};
