#include "ui/app/start_up.h"

#include "core/state/app_state.h"
#include "core/state/startup_checks.h"
#include "ui/app/main_window.h"
#include "ui/common/message_boxes.h"

#include <QApplication>

int StartUp(int argc, char** argv)
{
    QApplication application(argc, argv);
    InitAppState(QCoreApplication::applicationDirPath());
    QApplication::setApplicationName(App().productTitle + App().versionText());

    QString message = CheckDatabaseFiles(App().appDir);
    if (message.isEmpty())
        message = CheckDataDatabaseOpens();
    if (!message.isEmpty()) {
        ShowInfo(message);
        return 0;
    }

    TFrm_Main mainWindow;
    mainWindow.show();
    return application.exec();
}
