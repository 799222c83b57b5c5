#pragma once
// Drawing prepared pages with QPainter, and the outputs built on it: images,
// PDF files and printers. Every output draws the same items in the same page
// pixels; only the scale to the device differs.

#include "core/common/outcome.h"
#include "report/report_engine.h"

#include <QImage>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace report {

// Draws a page in page pixels (96 dpi) onto the painter's current coordinate system.
void PaintPage(QPainter& painter, const PreparedPage& page);
// Draws a page scaled into target (device coordinates), with a white paper background.
void PaintPage(QPainter& painter, const PreparedPage& page, const QRectF& target);

// The page as an image at dpi dots per inch.
QImage RenderPageImage(const PreparedPage& page, double dpi = 96.0);

// The paper of a page as printers and PDF files take it: a standard size
// upright, turned to landscape for a page wider than tall; any other size
// exactly as the template lies (width across the printer), not turned.
QPageLayout PageLayoutOf(const PreparedPage& page);

// Writes all pages into one PDF file. Ok, or failed with the reason.
Outcome ExportPdf(const PreparedReport& report, const QString& path, const QString& title = {});

// Image files of the pages: the first page at path, later pages with "_2",
// "_3", ... before the suffix. The format follows the suffix (png, jpg/jpeg, bmp).
QStringList ImageFileNames(const QString& path, int pageCount);
Outcome ExportImages(const PreparedReport& report, const QString& path, double dpi = 150.0);

// Prints every page on printer, each page on its own paper size; failed with
// the reason when the printer is unusable or reports an error.
Outcome PrintReport(const PreparedReport& report, QPrinter& printer, const QString& jobName = {});
// The printer a job goes to: the one the template names when this system has
// it, else the system's default printer; null when there is no printer at all.
// Never a file: printing to a file is the PDF export.
QPrinterInfo ChoosePrinter(const QString& templatePrinter);
// The text that says there is none.
QString NoPrinterText();

// Prints on the printer the template names, else on the system's default
// printer, without any dialog.
Outcome PrintToDefaultPrinter(const PreparedReport& report, const QString& jobName = {});

} // namespace report
