/*
 * Shows the wait window while tasks run and keeps the user's input away from the other windows.
 * ShowWait starts the window, blocks the input and disables the owner; HideWait undoes this, and
 * each ShowWait needs one HideWait. Two counts make overlapping tasks work: one in each WaitWindow
 * for its display, and one in the shared InputBlock for the whole application. These are widgets
 * and plain counters without a lock, so the calls belong on the user-interface thread.
 */
#include "ui/common/wait_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

// A ring of dots turning once a second.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(48, 48);
        connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }
    // Twelve steps of 83 ms make 996 ms, about one turn a second.
    void start() { timer_.start(83); }
    void stop() { timer_.stop(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor c(Qt::white);
            // Opacity runs from 0.15 to 1.0 around the ring. At step 0 dot 0 gets 0.15 and dot 11
            // gets 1.0; at step 1 dot 0 is the opaque one and dot 1 the faintest, so the bright
            // end moves on by one dot.
            c.setAlphaF(0.15 + 0.85 * ((i + 12 - step_) % 12) / 11.0);
            p.setBrush(c);
            p.setPen(Qt::NoPen);
            // Restoring after each dot keeps the rotations from adding up; every angle is measured
            // from the top of the ring.
            p.save();
            p.rotate(-30.0 * i);
            p.drawEllipse(QPointF(0, -17), 3.5, 3.5);
            p.restore();
        }
    }

private:
    QTimer timer_;
    int step_ = 0;
};

WaitWindow::WaitWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("TFrm_WaitLoading1"));
    // Showing it must not take the focus from the window whose task it reports.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(450, 180);
    setWindowOpacity(0.92);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1E, 0x5A, 0xA8));
    setPalette(pal);

    indicator_ = new BusyIndicator(this);
    content_ = new QLabel(QStringLiteral("正在加载数据，请稍候......"), this);
    content_->setObjectName(QStringLiteral("LB_Content"));
    content_->setWordWrap(true);
    QFont bold = content_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    content_->setFont(bold);
    content_->setStyleSheet(QStringLiteral("color: white;"));
    time_ = new QLabel(ElapsedText(0), this);
    time_->setObjectName(QStringLiteral("LB_Time"));
    time_->setStyleSheet(QStringLiteral("color: white;"));

    auto* row = new QHBoxLayout;
    row->addWidget(indicator_, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    row->addWidget(content_, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 16);
    column->addLayout(row, 1);
    column->addWidget(time_, 0, Qt::AlignRight);

    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WaitWindow::tick);
}

QString WaitWindow::ElapsedText(qint64 milliseconds)
{
    // Integer division drops the started second: 1999 ms shows as 1.
    return QStringLiteral("用时") + QString::number(milliseconds / 1000) + QStringLiteral("秒");
}

void WaitWindow::start(const QString& text)
{
    content_->setText(text);
    // A further task changes the text, but the clock goes on from the first one and the window
    // stays where it is.
    if (tasks_++ > 0)
        return;
    clock_.start();
    time_->setText(ElapsedText(0));
    timer_.start();
    indicator_->start();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Paints at once, without waiting for the event loop to get to it.
    repaint();
}

void WaitWindow::stop()
{
    // With two tasks running the first stop leaves one and keeps the window up. A stop without a
    // start does not take the count below zero.
    if (tasks_ > 0 && --tasks_ > 0)
        return;
    timer_.stop();
    time_->setText(ElapsedText(0));
    indicator_->stop();
    hide();
}

void WaitWindow::tick()
{
    time_->setText(ElapsedText(clock_.elapsed()));
}

void WaitWindow::setContentText(const QString& text)
{
    content_->setText(text);
}

QString WaitWindow::contentText() const
{
    return content_->text();
}

QString WaitWindow::timeText() const
{
    return time_->text();
}

// A dialog that works in the background has its own wait window, a child named so.
WaitWindow* WaitWindowFor(QWidget* owner)
{
    // Searches direct children only, so a wait window deeper inside the owner, belonging to a
    // nested dialog, is not taken for its own.
    if (owner)
        if (auto* own = owner->findChild<WaitWindow*>(QString(), Qt::FindDirectChildrenOnly))
            return own;
    return SharedWaitWindow();
}

WaitWindow* SharedWaitWindow()
{
    // The pointer turns null once the window is deleted, so a later call creates a new one.
    static QPointer<WaitWindow> shared;
    if (!shared) {
        shared = new WaitWindow;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(), &QObject::deleteLater);
    }
    return shared;
}

namespace {

// While a task runs, the close requests of the window system (a title bar's
// close box, a session ending) and keyboard shortcuts reach no window; input
// events do not reach the disabled windows anyway. Closes that the program
// itself asks for are not spontaneous and pass.
class InputBlocker : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (event->spontaneous() && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What the running tasks took from the application: the windows they
// disabled and the widget that had the focus.
struct InputBlock {
    int tasks = 0;
    QList<QPointer<QWidget>> disabled;
    QPointer<QWidget> focus;
    InputBlocker blocker;
};

InputBlock& Block()
{
    static InputBlock block;
    return block;
}

void TakeInput()
{
    InputBlock& b = Block();
    // Only the first of several overlapping tasks records the focus and disables windows; a later
    // one would find them disabled already.
    if (b.tasks++ > 0)
        return;
    b.focus = QApplication::focusWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows that were disabled before stay off the list, otherwise GiveInputBack would
        // enable them. Wait windows are left alone.
        if (!w->isVisible() || !w->isEnabled() || qobject_cast<WaitWindow*>(w))
            continue;
        w->setEnabled(false);
        b.disabled << w;
    }
    qApp->installEventFilter(&b.blocker);
}

void GiveInputBack()
{
    InputBlock& b = Block();
    // Input comes back with the last task; a call without a matching TakeInput does nothing.
    if (b.tasks == 0 || --b.tasks > 0)
        return;
    qApp->removeEventFilter(&b.blocker);
    for (const QPointer<QWidget>& w : std::as_const(b.disabled))
        if (w)
            w->setEnabled(true);
    b.disabled.clear();
    // Checked after the windows are enabled again, since a widget inside a disabled window counts
    // as disabled itself.
    if (b.focus && b.focus->isEnabled() && b.focus->isVisible())
        b.focus->setFocus();
    b.focus = nullptr;
}

} // namespace

void ShowWait(QWidget* owner, const QString& text)
{
    WaitWindowFor(owner)->start(text);
    // Comes before the owner is disabled, because disabling it can take the focus away from the
    // widget to be remembered.
    TakeInput();
    if (owner)
        owner->setEnabled(false);
}

void HideWait(QWidget* owner)
{
    HideWait(owner, WaitWindowFor(owner));
}

// Takes the wait window separately so that RunTask can still stop it after the owner has been
// destroyed; either pointer may be null.
void HideWait(QWidget* owner, WaitWindow* wait)
{
    if (wait)
        wait->stop();
    // The owner is enabled before GiveInputBack, which would otherwise find a focus widget inside
    // it still disabled and not restore the focus.
    if (owner)
        owner->setEnabled(true);
    GiveInputBack();
    if (owner) {
        QWidget* focus = QApplication::focusWidget();
        // A focus already inside the owner is left there; otherwise the owner itself takes it.
        if (focus != owner && !owner->isAncestorOf(focus))
            owner->setFocus();
    }
}

bool InputBlockedByTask()
{
    return Block().tasks > 0;
}
