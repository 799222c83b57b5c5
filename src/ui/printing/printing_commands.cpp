#include "ui/printing/printing_commands.h"

#include "ui/app/main_window.h"
#include "ui/printing/print_style_windows.h"

void RegisterPrintingCommands(TFrm_Main& main)
{
    main.registerHandler(QStringLiteral("B_T_Dypz"), [&main] {
        TFrm_PR_PrintCfgList window(&main);
        window.exec();
    });
}
