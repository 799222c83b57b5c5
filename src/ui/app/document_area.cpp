/*
 * Keeps a set of MDI windows and a tab strip in step, with the caption as the link between them. A
 * document is wrapped in a frame, added to the area and given a tab; from then on tab clicks and
 * tab changes look up the window by the tab's text, and an activated window finds its tab through
 * selectTab. Closing runs one way: the frame closes, and its destruction removes the tab. Lookups
 * take the first match, so callers try openOrActivate before addDocument, which does not look for
 * a window of the same caption.
 */
#include "ui/app/document_area.h"

#include <QMdiArea>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The frame of a document window. A document that closes itself (Escape,
// its "退出" command) closes its frame and so its tab, never only the pane:
// the document's own close is turned into a close of the frame, which asks
// the document again (so a document that refuses stays open).
class DocumentFrame : public QMdiSubWindow {
public:
    explicit DocumentFrame(QWidget* document)
    {
        setWidget(document);
        document->installEventFilter(this);
    }

protected:
    // QMdiSubWindow::closeEvent closes the inner document to learn whether it agrees. While
    // closing_ is set, eventFilter lets that inner close reach the document; without the flag it
    // would be turned into yet another close of the frame.
    void closeEvent(QCloseEvent* event) override
    {
        closing_ = true;
        QMdiSubWindow::closeEvent(event);
        closing_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::Close && !closing_) {
            event->ignore();
            // Queued, so the frame closes from the event loop and not inside the handler in which
            // the document closed itself.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    bool closing_ = false;
};

} // namespace

DocumentArea::DocumentArea(QWidget* parent)
    : QWidget(parent)
{
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("DocumentArea"));
    mdi_->setBackground(QColor(0xE8, 0xEE, 0xF6));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("cxPageControl1"));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setTabsClosable(true);
    tabs_->setExpanding(false);
    tabs_->setDocumentMode(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mdi_, 1);
    layout->addWidget(tabs_);

    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w)
            selectTab(w->windowTitle());
    });
    // A click on the tab that is already current emits no currentChanged, so this handler brings
    // back a minimised window whose tab is still selected.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            bringForward(subWindow(tabs_->tabText(index)));
    });
    // Covers changes without a click, such as the neighbour that becomes current when a tab is
    // removed. The index is -1 once the strip is empty.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            if (QMdiSubWindow* w = subWindow(tabs_->tabText(index)); w && w != mdi_->activeSubWindow())
                bringForward(w);
    });
    // The tab stays until its window is destroyed, so a document that refuses to close keeps its
    // tab.
    connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
        const QString caption = tabs_->tabText(index);
        if (caption == kWelcomeCaption)
            return;
        if (QMdiSubWindow* w = subWindow(caption))
            w->close();
    });
}

QMdiSubWindow* DocumentArea::subWindow(const QString& caption) const
{
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->windowTitle() == caption)
            return w;
    return nullptr;
}

int DocumentArea::tabIndex(const QString& caption) const
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == caption)
            return i;
    return -1;
}

void DocumentArea::selectTab(const QString& caption)
{
    const int i = tabIndex(caption);
    if (i >= 0 && tabs_->currentIndex() != i) {
        // An unblocked currentChanged could lead back into bringForward, which calls selectTab
        // itself.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(i);
    }
}

void DocumentArea::removeTab(const QString& caption)
{
    const int i = tabIndex(caption);
    if (i >= 0)
        tabs_->removeTab(i);
}

// Maximised document windows fill the area without a frame of their own; the
// tab strip names them. Cascading and tiling give the frames back.
static void ShowFilling(QMdiSubWindow* window)
{
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->showMaximized();
}

static void ShowFramed(QMdiSubWindow* window)
{
    window->setWindowFlag(Qt::FramelessWindowHint, false);
    window->showNormal();
}

void DocumentArea::bringForward(QMdiSubWindow* window)
{
    if (!window)
        return;
    // A minimised window comes back maximised; a cascaded or tiled one keeps its size and frame.
    if (window->isMinimized())
        ShowFilling(window);
    mdi_->setActiveSubWindow(window);
    window->raise();
    selectTab(window->windowTitle());
}

DocumentArea::~DocumentArea()
{
    // The windows go with the area, after its own part has ended: their ends
    // must not remove tabs from it then.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        disconnect(w, &QObject::destroyed, this, nullptr);
}

bool DocumentArea::openOrActivate(const QString& caption)
{
    QMdiSubWindow* w = subWindow(caption);
    if (!w)
        return false;
    bringForward(w);
    return true;
}

void DocumentArea::addDocument(QWidget* window)
{
    const QString caption = window->windowTitle();
    QMdiSubWindow* sub = mdi_->addSubWindow(new DocumentFrame(window));
    // addSubWindow does not set this for a ready-made frame. Without it a closed window would be
    // hidden but not destroyed, and its tab would stay.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(caption);
    sub->setWindowIcon(window->windowIcon());
    sub->setMinimumSize(400, 300);
    // A window closing takes its tab with it.
    QPointer<DocumentArea> self(this);
    // The caption is captured by value: when destroyed is emitted, the window part of the object
    // has ended and its title can no longer be read.
    connect(sub, &QObject::destroyed, this, [self, caption] {
        if (self)
            self->removeTab(caption);
    });
    const int index = tabs_->addTab(caption);
    if (caption == kWelcomeCaption)
        tabs_->setTabButton(index, QTabBar::RightSide, nullptr);
    ShowFilling(sub);
    mdi_->setActiveSubWindow(sub);
    selectTab(caption);
}

int DocumentArea::documentCount() const
{
    return int(mdi_->subWindowList().size());
}

QStringList DocumentArea::captions() const
{
    QStringList out;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        out << w->windowTitle();
    return out;
}

QString DocumentArea::activeCaption() const
{
    QMdiSubWindow* w = mdi_->activeSubWindow();
    return w ? w->windowTitle() : QString();
}

QWidget* DocumentArea::document(const QString& caption) const
{
    QMdiSubWindow* w = subWindow(caption);
    return w ? w->widget() : nullptr;
}

bool DocumentArea::closeAllButWelcome()
{
    bool all = true;
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    // close() stands before "&& all" so that a refusal does not stop the walk. With windows 1, 2,
    // 3 and a refusal by 2, window 3 closes, 2 stays, 1 is still closed, and the result is false.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->windowTitle() != kWelcomeCaption)
            all = (*it)->close() && all;
    return all;
}

void DocumentArea::minimizeAllButWelcome()
{
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->windowTitle() != kWelcomeCaption && !w->isMinimized()) {
            // The frame comes back first, so the minimised window has a title bar to show its
            // caption.
            w->setWindowFlag(Qt::FramelessWindowHint, false);
            w->showMinimized();
        }
    openOrActivate(kWelcomeCaption);
}

void DocumentArea::cascade()
{
    for (QMdiSubWindow* w : mdi_->subWindowList())
        ShowFramed(w);
    mdi_->cascadeSubWindows();
}

void DocumentArea::tile()
{
    for (QMdiSubWindow* w : mdi_->subWindowList())
        ShowFramed(w);
    mdi_->tileSubWindows();
}

void DocumentArea::arrangeIcons()
{
    // Each minimised window starts where the one before it ends. Two of 160 by 30 in a viewport
    // 600 high land at (0, 570) and (160, 570).
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}
