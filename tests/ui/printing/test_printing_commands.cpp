/*
 * Checks that the ribbon command opens the print style window modally and that the window loads
 * its rows.
 */
#include "printing_fixture.h"

#include "ui/app/main_window.h"
#include "ui/printing/print_style_windows.h"
#include "ui/printing/printing_commands.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

using namespace printing_test;

TEST_F(PrintingFixture, RibbonCommandOpensThePrintStyleWindowModally)
{
    MainWindow main;
    RegisterPrintingCommands(main);
    ASSERT_TRUE(main.hasHandler("B_T_Dypz"));
    int seenRows = -1;
    QString seenTitle;
    // Queued before the command because runCommand blocks in the modal window's event loop, where
    // this then runs. reject() ends that loop; without it the test would hang.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<PrintStyleListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        seenTitle = window->windowTitle();
        QSignalSpy loaded(window, &PrintStyleListDialog::listLoaded);
        if (window->rows().isEmpty())
            loaded.wait(5000);
        seenRows = window->rows().rowCount();
        window->reject();
    });
    main.runCommand("B_T_Dypz");
    EXPECT_EQ(seenTitle, QStringLiteral("打印配置"));
    EXPECT_EQ(seenRows, 2); // the delivered styles of receipts with lines: the standard one and the QR one
}
