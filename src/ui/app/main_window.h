#pragma once
// The main window: ribbon with every command, document windows with their tabs
// at the bottom, status bar, idle lock, the loading of the application state
// after each login, and the exit question.

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <functional>

class QAction;
class QUrl;

// The desktop's calculator program, or empty when none is installed.
QString FindDesktopCalculator();
class DocumentArea;
class IdleMonitor;
class Ribbon;
class StatusPanels;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // A document window opened by a command: made on demand, one per caption.
    using WindowFactory = std::function<QWidget*()>;
    // Runs a command by its name (B_B_GoodsList ...) with its authority test. A
    // command that opens a document not yet open makes it with window when
    // given (a window prepared for one purpose), else with its registered factory.
    void runCommand(const QString& name, const WindowFactory& window = {});
    // Runs a command by its caption (the welcome page's links).
    void runCommandByCaption(const QString& caption);

    void registerDocument(const QString& caption, WindowFactory factory);
    // What a modal or action command does once its authority test passed.
    void registerHandler(const QString& commandName, std::function<void()> handler);
    bool hasHandler(const QString& commandName) const;
    // Whether a document window of that caption can be opened.
    bool hasDocument(const QString& caption) const { return documentFactories_.contains(caption); }

    // Opens the document window with that caption (made by window when given,
    // else by its registered factory), or activates it when open.
    void openDocument(const QString& caption, const WindowFactory& window = {});

    // Fills the application state again on a background thread (first time:
    // also the receipt defaults and the welcome page).
    void reload();
    // A later reload, after a change of operator, an unlock or a saved company
    // or settings dialog: the open windows, the welcome page among them, stay as they are.
    void reloadAfterChange();
    bool reloadFlag() const { return reloadFlag_; }

    // The idle test that runs every 10 seconds while the lock timer is on.
    void checkIdle();
    QTimer& lockTimer() { return lockTimer_; }
    IdleMonitor& idleMonitor() { return *idle_; }

    DocumentArea* documents() const { return documents_; }
    StatusPanels* statusPanels() const { return status_; }
    Ribbon* ribbon() const { return ribbon_; }
    QAction* action(const QString& name) const { return actions_.value(name); }

    // Change of operator and lock, as the commands run them.
    void changeOperator();
    void lock();

    // The caption rule: the configured name, or product title and version.
    static QString MainCaption(const QString& softName, const QString& productTitle, const QString& versionText);
    // The text shown for a command whose window is not part of this build yet.
    static QString NotYetAvailableText(const QString& caption);
    // What is said when the desktop has no program for a folder, file or address.
    static QString OpenFailedText(const QString& target);

signals:
    void reloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Hands a folder, file or web address to the desktop (tests answer it).
    virtual bool openUrl(const QUrl& url);
    // Message boxes and dialogs go through these, so tests can answer them.
    virtual void showInfo(const QString& text);
    virtual bool askQuestion(const QString& text);
    // Opens the login dialog in a mode; true when a login succeeded. Sets
    // *exitRequested when the operator chose to leave the program.
    virtual bool runLogin(int mode, bool* exitRequested);
    // Ends the program (automatic backup and so on).
    virtual void shutDown();
    // Opens url on the desktop; says so, naming shown, when nothing could open it.
    void openOnDesktop(const QUrl& url, const QString& shown);

private:
    void buildActions();
    void registerShellCommands();
    void applyLoadedState();

    QHash<QString, QAction*> actions_;
    QHash<QString, WindowFactory> documentFactories_;
    QHash<QString, std::function<void()>> handlers_;
    Ribbon* ribbon_ = nullptr;
    DocumentArea* documents_ = nullptr;
    StatusPanels* status_ = nullptr;
    IdleMonitor* idle_ = nullptr;
    QTimer lockTimer_;
    bool reloadFlag_ = false;
    bool firstShow_ = true;
    bool shuttingDown_ = false;
};
