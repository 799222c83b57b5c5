#pragma once
// Answers the next modal dialog of type Dialog once it is up: a timer looks
// for it among the application's modal widgets and runs answer on it (which
// fills its fields and closes it). Lives until the answer ran or it goes.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

template <class Dialog>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(Dialog&)> answer) : answer_(std::move(answer))
    {
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer_->stop();
            ++answered_;
            answer_(*dialog);
        });
        timer_->start(20);
    }
    // How often a dialog of the type came up and was answered.
    int answered() const { return answered_; }
    // Looks again for the next one.
    void again() { timer_->start(20); }

private:
    std::function<void(Dialog&)> answer_;
    std::unique_ptr<QTimer> timer_ = std::make_unique<QTimer>();
    int answered_ = 0;
};
