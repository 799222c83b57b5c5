/*
 * Opens the print-style window modally for its ribbon command, building it anew each time.
 */
#include "ui/printing/printing_commands.h"

#include "ui/app/main_window.h"
#include "ui/printing/print_style_windows.h"

void RegisterPrintingCommands(MainWindow& main)
{
    main.registerHandler(QStringLiteral("B_T_Dypz"), [&main] {
        PrintStyleListDialog window(&main);
        window.exec();
    });
}
