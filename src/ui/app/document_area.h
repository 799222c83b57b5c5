#pragma once
// The document windows of the main window with the tab strip at the bottom.
// Windows are known by their caption: one window per caption, one tab per window.

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;

inline const QString kWelcomeCaption = QStringLiteral("导航窗口");

class DocumentArea : public QWidget {
    Q_OBJECT
public:
    explicit DocumentArea(QWidget* parent = nullptr);
    ~DocumentArea() override;

    // True when a window with that caption is open; it is then brought forward
    // (maximised when it was minimised) and its tab selected.
    bool openOrActivate(const QString& caption);
    // Shows a new document window (its windowTitle is its caption) maximised,
    // with a tab that bears its caption. The area owns it from then on.
    void addDocument(QWidget* window);

    int documentCount() const;
    QStringList captions() const;
    QString activeCaption() const;
    QWidget* document(const QString& caption) const;
    QTabBar* tabBar() const { return tabs_; }
    QMdiArea* mdiArea() const { return mdi_; }

    // Closes every document window but the welcome page, from the last to the
    // first; false when one of them refused (it keeps typed, unsaved work).
    bool closeAllButWelcome();
    // Minimises every window but the welcome page, then selects the welcome page.
    void minimizeAllButWelcome();
    void cascade();
    void tile();
    // Lines up the minimised windows along the bottom edge.
    void arrangeIcons();

private:
    QMdiSubWindow* subWindow(const QString& caption) const;
    int tabIndex(const QString& caption) const;
    void selectTab(const QString& caption);
    void removeTab(const QString& caption);
    void bringForward(QMdiSubWindow* window);

    QMdiArea* mdi_;
    QTabBar* tabs_;
};
