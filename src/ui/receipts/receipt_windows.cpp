/*
 * Hosts the receipt frames in two kinds of window: a document window for writing new receipts and
 * a modal-style dialog for one stored receipt. Both pick the frame by kind, turn its close request
 * into their own closing, and ask the frame about unsaved changes before they go. The free
 * functions register the document windows under their captions and open one as a copy of a stored
 * receipt. Those captions are the key by which an open window is found again, so they must be the
 * same wherever they appear.
 */
#include "ui/receipts/receipt_windows.h"

#include "core/state/app_state.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/receipts/receipt_total_frame.h"
#include "ui/receipts/receipt_with_lines_frame.h"
#include "ui/common/main_client_size.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumWidth = 835;
constexpr int kMinimumHeight = 500;

// Kind 1 gives the single-total screen; any other value gives the one with the line grid. The
// parent owns the frame.
ReceiptFrame* MakeFrame(int kind, bool editMode, int key, bool readOnly, QWidget* parent)
{
    if (kind == 1)
        return new ReceiptTotalFrame(editMode, key, readOnly, parent);
    return new ReceiptWithLinesFrame(editMode, key, readOnly, parent);
}

} // namespace

NewReceiptWindow::NewReceiptWindow(int kind, int copyOf, QWidget* parent) : QWidget(parent), firstCopyOf_(copyOf)
{
    setObjectName(QStringLiteral("TFrm_AA_ModalAdd1"));
    setWindowTitle(kind == 1 ? QStringLiteral("无明细收据开单") : QStringLiteral("有明细收据开单"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    frame_ = MakeFrame(kind, false, 0, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(frame_);
    connect(frame_, &ReceiptFrame::closeRequested, this, &QWidget::close);
}

void NewReceiptWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown many times, for example after being hidden; preparing again would
    // replace the receipt being typed, so only the first show does it.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (firstCopyOf_ > 0)
            frame_->prepareCopyOf(firstCopyOf_);
        else
            frame_->prepareReceipt();
    }
}

void NewReceiptWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through closeEvent, so Escape asks about unsaved changes just like the frame's exit
        // command.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewReceiptWindow::closeEvent(QCloseEvent* event)
{
    if (!frame_->confirmDiscard()) {
        // Ignoring the event keeps the window open with the typed receipt intact.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

StoredReceiptDialog::StoredReceiptDialog(int receiptKey, int kind, bool readOnly, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_AA_ModalEdit1"));
    setWindowTitle(readOnly ? QStringLiteral("单据明细") : QStringLiteral("修改单据"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Three quarters of the main window's client area, but not below the minimum: a width of 1600
    // gives 1200, while 1000 would give 750 and is raised to 835.
    resize(std::max(kMinimumWidth, MainClientSize().width() * 3 / 4),
           std::max(kMinimumHeight, MainClientSize().height() * 3 / 4));
    frame_ = MakeFrame(kind, true, receiptKey, readOnly, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
    connect(frame_, &ReceiptFrame::closeRequested, this, &QDialog::reject);
    // A finished save closes through accept and so skips the question that reject asks.
    connect(frame_, &ReceiptFrame::receiptSaved, this, &QDialog::accept);
    frame_->prepareReceipt();
}

// Escape, the title bar's close button and the frame's exit command all end up here, so one check
// covers them. Without a confirmation the dialog stays open.
void StoredReceiptDialog::reject()
{
    if (frame_->confirmDiscard())
        QDialog::reject();
}

// The frame lives as long as the dialog object, so this can still be read after the dialog has
// closed.
bool StoredReceiptDialog::saved() const
{
    return frame_->saved();
}

// Reuses the entry window of that kind if it is open, since the document is looked up by caption.
// If the user declines to discard what is typed there, the window is still brought forward but the
// copy is not made.
void OpenReceiptEntryForCopy(MainWindow& main, int kind, int saleId)
{
    const QString caption = kind == 1 ? QStringLiteral("无明细收据开单") : QStringLiteral("有明细收据开单");
    if (auto* open = qobject_cast<NewReceiptWindow*>(main.documents()->document(caption))) {
        main.documents()->openOrActivate(caption);
        // A receipt being typed there is not thrown away without asking, as on closing.
        if (open->frame()->confirmDiscard())
            open->frame()->prepareCopyOf(saleId);
        return;
    }
    // The factory hands saleId to the new window, which prepares the copy on its first show.
    main.runCommand(kind == 1 ? QStringLiteral("B_Y_NewWmx") : QStringLiteral("B_Y_NewYmx"),
                    [kind, saleId] { return new NewReceiptWindow(kind, saleId); });
}

// The factories only describe how to build each window. Kind 0 belongs to the caption with lines
// and kind 1 to the one without, matching the choice in MakeFrame.
void RegisterReceiptWindows(MainWindow& main)
{
    main.registerDocument(QStringLiteral("有明细收据开单"), [] { return new NewReceiptWindow(0); });
    main.registerDocument(QStringLiteral("无明细收据开单"), [] { return new NewReceiptWindow(1); });
}
