#pragma once
// The print dialog of a CUPS printer lists the printer's paper sizes and
// opens its properties on the printer's default size (A4), whatever the job's
// page layout says; accepted like that, the job would go out on A4. This sets
// the dialog's paper to the job's: the size of the list that is the same
// paper, else "Custom" with the page's width and height, and the orientation.
// A dialog without the page setup part (no CUPS) is left as it is.

#include <QPageLayout>

class QPrintDialog;

// Call after the dialog was made for its printer and before it is shown.
// True when the dialog's page setup now shows the layout's paper.
bool ShowPaperInPrintDialog(QPrintDialog& dialog, const QPageLayout& layout);
