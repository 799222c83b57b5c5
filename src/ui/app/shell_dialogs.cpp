#include "ui/app/shell_dialogs.h"

#include "ui/app/about_dialog.h"
#include "ui/app/change_password_dialog.h"
#include "ui/app/company_dialog.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/app/my_settings_dialog.h"
#include "ui/app/welcome_page.h"

#include <QPointer>

void RegisterShellDialogs(TFrm_Main& window)
{
    QPointer<TFrm_Main> main(&window);
    window.registerDocument(kWelcomeCaption, [main]() -> QWidget* {
        auto* page = new TFrm_XT_Welcome;
        QObject::connect(page, &TFrm_XT_Welcome::commandRequested, main.data(), [main](const QString& caption) {
            if (main)
                main->runCommandByCaption(caption);
        });
        return page;
    });
    window.registerHandler("B_S_ConCfg", [main] {
        TFrm_Clt_UserInfo dialog(1, main.data());
        dialog.exec();
        if (dialog.saved() && main)
            main->reloadAfterChange();
    });
    window.registerHandler("B_T_Wdsz", [main] {
        TFrm_Clt_MyCfg dialog(main.data());
        dialog.exec();
    });
    window.registerHandler("B_S_EditMyPWD", [main] {
        TFrm_Clt_UserChangePWD dialog(main.data());
        dialog.exec();
    });
    window.registerHandler("B_M_About", [main] {
        TFrm_About dialog(main.data());
        dialog.exec();
    });
}
