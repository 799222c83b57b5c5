#pragma once
// Lets queued and background work finish: processes events until done()
// holds or ms milliseconds have passed; returns done().

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

inline bool WaitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
