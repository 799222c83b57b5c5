/*
 * Lets a second start on a data folder hand over to the program already running there. Both sides
 * derive the same socket path from the folder, so they meet without further configuration. The
 * starting side connects, sends one line and waits for one line back. The listening side brings
 * its windows forward before it writes the reply, and closes the connection without a reply on any
 * other line.
 */
#include "ui/app/running_program.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <unistd.h>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";

bool IsShownWindow(const QWidget* widget)
{
    return widget->isWindow() && widget->isVisible() && !(widget->windowType() == Qt::Popup)
        && !(widget->windowType() == Qt::ToolTip) && !(widget->windowType() == Qt::SplashScreen);
}

void Raise(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

} // namespace

QString RunningProgramSocket(const QString& dataFolder)
{
    const QFileInfo folder(dataFolder);
    // canonicalFilePath() is empty for a folder that does not exist; the absolute path then stands
    // in, so such folders do not all hash to one name.
    const QString canonical = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("veltrim-%1-%2").arg(::getuid()).arg(hash));
}

bool AskRunningProgramToShow(const QString& dataFolder, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(RunningProgramSocket(dataFolder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // The reply may arrive in pieces, so reading goes on up to the newline. timeoutMs bounds each
    // wait, not their sum. A peer that hangs up early leaves a partial answer, which compares
    // unequal and gives false.
    while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == kShownAnswer;
}

void BringProgramToFront()
{
    QWidget* target = QApplication::activeModalWidget();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!IsShownWindow(window) && !(window->isWindow() && window->isMinimized()))
            continue;
        Raise(window);
        if (!target && qobject_cast<QMainWindow*>(window))
            target = window;
    }
    if (!target) {
        // Without a modal dialog or a main window, as while the login window is open, the last
        // shown window in the list becomes the target.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (IsShownWindow(window))
                target = window;
    }
    if (!target)
        return;
    // The loop above may have raised other windows over the target, so it is raised once more,
    // last.
    Raise(target);
    target->activateWindow();
}

RunningProgramListener::RunningProgramListener(const QString& dataFolder, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    const QString name = RunningProgramSocket(dataFolder);
    // The caller holds the folder's instance lock: a socket left there is a dead program's.
    QLocalServer::removeServer(name);
    // Must come before listen(), which applies the option as it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, &RunningProgramListener::answer);
}

bool RunningProgramListener::isListening() const
{
    return server_->isListening();
}

void RunningProgramListener::answer()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // A line that is still incomplete stays buffered until the next readyRead.
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kShowRequest) {
                BringProgramToFront();
                socket->write(kShownAnswer);
            }
            // Bytes not yet written are still sent before the socket closes, so the reply is not
            // cut off.
            socket->disconnectFromServer();
        });
    }
}
