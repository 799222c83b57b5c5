/*
 * Ties command names to the windows that serve them. The dialogs are built on the stack when their
 * command runs and block in exec() until closed, while the welcome page is created on the heap,
 * returned to the caller and sends its commands back by caption.
 */
#include "ui/app/shell_dialogs.h"

#include "ui/app/about_dialog.h"
#include "ui/app/change_password_dialog.h"
#include "ui/app/company_dialog.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/app/my_settings_dialog.h"
#include "ui/app/welcome_page.h"

#include <QPointer>

void RegisterShellDialogs(MainWindow& window)
{
    // The handlers run after this function has returned, so they hold a pointer that turns null
    // once the window is destroyed.
    QPointer<MainWindow> main(&window);
    window.registerDocument(kWelcomeCaption, [main]() -> QWidget* {
        auto* page = new WelcomePage;
        QObject::connect(page, &WelcomePage::commandRequested, main.data(), [main](const QString& caption) {
            if (main)
                main->runCommandByCaption(caption);
        });
        return page;
    });
    window.registerHandler("B_S_ConCfg", [main] {
        CompanyDialog dialog(1, main.data());
        dialog.exec();
        // The main window may go away while exec() runs its own event loop, hence the check before
        // reloading.
        if (dialog.saved() && main)
            main->reloadAfterChange();
    });
    window.registerHandler("B_T_Wdsz", [main] {
        MySettingsDialog dialog(main.data());
        dialog.exec();
    });
    window.registerHandler("B_S_EditMyPWD", [main] {
        ChangePasswordDialog dialog(main.data());
        dialog.exec();
    });
    window.registerHandler("B_M_About", [main] {
        AboutDialog dialog(main.data());
        dialog.exec();
    });
}
