/*
 * Opens the current cell's editor when an input method commits text straight to the view, and
 * hands that same commit to the widget in the editor that takes text. An event filter, owned by
 * the view, does this; the events it does not take go on to the view unchanged.
 */
#include "ui/grids/input_method_edits.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QInputMethodEvent>

namespace {

const char* const kStartName = "inputMethodEditStart";

// The widget of an editor that takes the text (a spin box's or combo box's line).
QWidget* TextTaker(QWidget* editor)
{
    QWidget* w = editor;
    // An editor without a focus proxy takes the text itself.
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

class InputMethodEditStart : public QObject {
public:
    explicit InputMethodEditStart(QAbstractItemView* view) : QObject(view), view_(view)
    {
        setObjectName(QLatin1String(kStartName));
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != view_ || event->type() != QEvent::InputMethod)
            return false;
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty() || !im->preeditString().isEmpty())
            return false;
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid() || view_->indexWidget(current) || !(current.flags() & Qt::ItemIsEditable)
            || !(view_->editTriggers() & QAbstractItemView::AnyKeyPressed))
            return false;
        view_->edit(current);
        QWidget* editor = view_->indexWidget(current);
        if (!editor)
            return false;
        QCoreApplication::sendEvent(TextTaker(editor), event);
        // Stops the event here, or the view would handle the same commit again.
        return true;
    }

private:
    QAbstractItemView* view_;
};

} // namespace

void StartEditsFromInputMethod(QAbstractItemView* view)
{
    // The named child marks a view that already has the filter, so a repeated call adds nothing.
    if (view->findChild<QObject*>(QLatin1String(kStartName), Qt::FindDirectChildrenOnly))
        return;
    view->installEventFilter(new InputMethodEditStart(view));
}
