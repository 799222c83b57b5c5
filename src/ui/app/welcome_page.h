#pragma once
// The welcome page "导航窗口": a document window showing the local navigation
// page Navigator/index.html of the program folder. Its links name main-window
// commands; a click on one asks the main window to run that command. The page
// never navigates anywhere.

#include <QString>
#include <QUrl>
#include <QVector>
#include <QWidget>

class QProgressBar;
class QTextBrowser;

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);

    struct LinkCommand {
        QString target;   // the link's file name, e.g. "ShowForm_KHML"
        QString caption;  // the command run, e.g. "客户目录"
    };
    // The eleven links of the page and their commands.
    static const QVector<LinkCommand>& LinkCommands();
    // The command caption a link runs, empty when it runs nothing.
    static QString CommandForLink(const QUrl& url);
    // appDir + "/Navigator/index.html".
    static QString PagePath();

    // True once the page (or, when it is missing, the empty page) is shown.
    bool isLoaded() const { return loaded_; }
    QTextBrowser* browser() const { return browser_; }

public slots:
    // A click on a link: runs its command or does nothing.
    void openLink(const QUrl& url);

signals:
    void commandRequested(const QString& caption);
    void pageLoaded();

private:
    void showPage(const QString& path);

    QTextBrowser* browser_;
    QProgressBar* indicator_;
    bool loaded_ = false;
};
