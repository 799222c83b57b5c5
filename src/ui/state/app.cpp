#include "ui/state/app.h"

#include "core/db/database_password.h"
#include "core/state/settings.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

std::mutex handlerMutex;
std::function<void(const char*)>& OffThreadHandler()
{
    static std::function<void(const char*)> handler;
    return handler;
}

// The thread the state belongs to: the application's thread, or without an
// application object the thread that first set the state up or read it.
std::atomic<QThread*> ownerThread{nullptr};

QThread* UiThread()
{
    if (const QCoreApplication* application = QCoreApplication::instance())
        return application->thread();
    QThread* expected = nullptr;
    ownerThread.compare_exchange_strong(expected, QThread::currentThread());
    return ownerThread.load();
}

void CheckUiThread()
{
    if (QThread::currentThread() == UiThread())
        return;
    std::function<void(const char*)> handler;
    {
        const std::lock_guard<std::mutex> lock(handlerMutex);
        handler = OffThreadHandler();
    }
    static const char* const kReport = "App() was called off the user-interface thread";
    if (handler) {
        handler(kReport);
        return;
    }
#ifndef NDEBUG
    qFatal("%s", kReport);
#endif
}

} // namespace

AppState& App()
{
    static AppState state;
    CheckUiThread();
    return state;
}

void SetOffUiThreadHandler(std::function<void(const char*)> handler)
{
    const std::lock_guard<std::mutex> lock(handlerMutex);
    OffThreadHandler() = std::move(handler);
}

void InitAppState(const QString& appDir) { InitAppState(appDir, DatabasePassword()); }

void InitAppState(const QString& appDir, const QString& databasePassword)
{
    App() = StartingAppState(appDir, databasePassword);
}

void ResetLoadedState() { ResetLoadedState(App()); }

Outcome LoadSettings()
{
    AppState& app = App();
    Settings loaded = app.settings;
    const Outcome read = ReadSettings(app.database, app.facts.versionText(), loaded);
    app.settings = loaded;
    return read;
}

void LoadReceiptDefaults()
{
    AppState& app = App();
    app.receiptDefaults = ReadReceiptDefaults(app.database, app.session.operatorName);
}

OperatorRights CurrentRights()
{
    const AppState& app = App();
    return {app.session.rightsClass, app.session.authorityCodes};
}

bool IsAdministrator() { return IsAdministrator(App().session.rightsClass); }

bool HasAuthority(const QString& code) { return HasAuthority(CurrentRights(), code); }

Outcome CheckAuthority(RefusalPath path, AuthModule module, AuthOp operation)
{
    return CheckAuthority(CurrentRights(), path, module, operation);
}

Outcome CheckAdministrator() { return CheckAdministrator(App().session.rightsClass); }
