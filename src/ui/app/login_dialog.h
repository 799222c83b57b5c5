#pragma once
// The login dialog "系统登陆": at start-up, to change the operator, and to unlock
// the program after the idle lock ("离开锁定"). A successful login fills the
// operator fields of the application state and sets App().session.loggedIn; the
// dialog sets loggedIn to false when it is created, so after exec() it tells
// the opener whether a login succeeded.

#include "core/auth/login.h"

#include <QDialog>
#include <QPoint>
#include <functional>

class LookupBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordLookupFrame;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { StartUp = 1, ChangeOperator = 2, Unlock = 3 };

    // The start-up login has no owner (there is no main window yet): parent is
    // ignored in that mode.
    explicit LoginDialog(int mode, QWidget* parent = nullptr);

    int mode() const { return mode_; }
    // Width of the drop shadow drawn around the panel: 0 on a desktop that
    // cannot blend translucent windows.
    int shadowWidth() const { return shadow_; }

    // True when the operator cancelled in start-up or unlock mode and agreed to
    // leave: the opener ends the program (after the unlock it runs ShutDown).
    bool exitRequested() const { return exitRequested_; }

    // True once the work done on showing (database upgrade in start-up mode,
    // operator list and remembered login) has finished; prepared() is emitted then.
    bool isPrepared() const { return prepared_; }

    // "V8.1(Build2022031401)[A2-S1]" from the application state.
    static QString VersionLabelText();

    // The question and information boxes; tests replace them so nothing blocks.
    using QuestionHook = std::function<bool(const QString&)>;
    using InfoHook = std::function<void(const QString&)>;
    void setQuestionHook(QuestionHook hook) { ask_ = std::move(hook); }
    void setInfoHook(InfoHook hook) { inform_ = std::move(hook); }

    // Start-up mode: asked on the upgrade's thread before the database is
    // upgraded; false (the database is not to be trusted) leaves it untouched.
    using UpgradeGate = std::function<bool()>;
    void setUpgradeGate(UpgradeGate gate) { upgradeGate_ = std::move(gate); }

    // Escape and the window manager's close go through the cancel question.
    void reject() override;

signals:
    void prepared();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void prepare();
    void applyRemembered(const RememberedLogin& remembered);
    void dropRememberedPassword();
    void login();
    void cancel();
    void runOwnTask(const QString& text, std::function<void()> work, std::function<void()> done);
    bool askQuestion(const QString& text);
    void showInfo(const QString& text);

    int mode_;
    int shadow_; // width of the drop shadow around the panel; 0 when the desktop cannot show it
    bool exitRequested_ = false;
    bool prepared_ = false;
    bool preparing_ = false;
    // A remembered login fills the password box with a stand-in; the token
    // is used instead until the operator edits the password or the name.
    RememberedLogin remembered_;
    bool rememberedActive_ = false;
    // Where this workstation keeps the token of a remembered login.
    QString configFolder_;
    UpgradeGate upgradeGate_;

    bool dragging_ = false;
    QPoint dragOffset_;
    QPoint versionPress_;

    QLabel* caption_ = nullptr;
    LookupBox* operatorBox_ = nullptr;
    RecordLookupFrame* operatorLookup_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QCheckBox* rememberBox_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* urlLabel_ = nullptr;

    QuestionHook ask_;
    InfoHook inform_;
};
