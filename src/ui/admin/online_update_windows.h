#pragma once
// "在线升级" asks the maker's site for a newer build, shows what changed and
// downloads the updater, which ShutDown starts when the program ends;
// "升级日志" shows the change history shipped with the program.

#include "core/admin/online_update.h"

#include <QDialog>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class MainWindow;

class OnlineUpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit OnlineUpdateDialog(QWidget* parent = nullptr);
    ~OnlineUpdateDialog() override;

    QLabel* label(const QString& objectName) const;
    QTextBrowser* content() const { return content_; }
    QPushButton* actionButton() const { return action_; }
    QProgressBar* progressBar() const { return progress_; }
    VersionCheck lastResult() const { return description_.result; }
    bool busy() const { return checking_ || downloading_; }

    // Opens a web address with the desktop's browser (tests record it here).
    std::function<bool(const QUrl&)> openUrlHook;
    // Runs when a finished download is to end the program (else the main window is closed).
    std::function<void()> endProgramHook;
    // The key releases must be signed with: the built-in one (tests sign with their own).
    QByteArray releaseKey = BuiltInReleaseKey();
    // Where the program runs from: one the package manager installed is updated by it
    // and the window checks and downloads nothing.
    QString programDir;

public slots:
    void check();
    void actionPressed();
    void cancel();

signals:
    void checked();
    void downloadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(const VersionDescription& description);
    void download();
    void openUrl(const QUrl& url);

    QLabel* site_;
    QLabel* newVersion_;
    QLabel* oldVersion_;
    QLabel* title_;
    QLabel* message_;
    QLabel* progressText_;
    QTextBrowser* content_;
    QProgressBar* progress_;
    QPushButton* action_;
    QPushButton* cancel_;
    VersionDescription description_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    bool shownOnce_ = false;
    bool checking_ = false;
    bool downloading_ = false;
};

class UpdateLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateLogWindow(QWidget* parent = nullptr);
    QTextBrowser* text() const { return text_; }
    std::function<bool(const QUrl&)> openUrlHook;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* text_;
    bool coloured_ = false;
};

// The emphasis of a change description: the group lines "增加：", "优化：",
// "修正：" (3 characters), "未知" (2) and a line announcing a release (14)
// in bold, each at the first place its text occurs; web addresses become links.
void EmphasiseUpdateContent(QTextBrowser* browser);
// The colouring of the change history (see the window).
void ColourUpdateLog(QTextBrowser* browser);

// Registers "在线升级" and "升级日志" with the main window.
void RegisterOnlineUpdate(MainWindow& main);
