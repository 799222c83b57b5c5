#pragma once
// The drop-down part of a box or grid column: a popup panel shown under its
// anchor, hosting a lookup frame or a category tree.

#include <QFrame>
#include <QPointer>

class LookupPanel : public QFrame {
    Q_OBJECT
public:
    explicit LookupPanel(QWidget* owner);

    // The widget that gets the focus each time the panel drops down.
    void setInitialFocus(QWidget* widget) { initialFocus_ = widget; }
    // Shows the panel under anchor (over it when there is no room below).
    void dropDown(QWidget* anchor);

signals:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> initialFocus_;
};
