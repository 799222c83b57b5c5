#pragma once
// The wait window shown while a background task runs: a spinning indicator,
// what is happening, and how long it has taken so far.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class BusyIndicator;

class TFrm_WaitLoading1 : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_WaitLoading1(QWidget* parent = nullptr);

    void start(const QString& text);
    void stop();
    QString contentText() const;
    QString timeText() const;

    // "用时" + whole seconds + "秒".
    static QString ElapsedText(qint64 milliseconds);

private:
    void tick();

    QLabel* content_;
    QLabel* time_;
    BusyIndicator* indicator_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Shows the shared wait window (or owner's own, see below) with text and disables owner.
void ShowWait(QWidget* owner, const QString& text);
// Hides it, enables owner and gives it the focus.
void HideWait(QWidget* owner);
// The one shared wait window of the program.
TFrm_WaitLoading1* SharedWaitWindow();
