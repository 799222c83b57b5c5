#pragma once
// The windows that host the receipt entry screen: "有明细收据开单" as a tab
// of the main window for new receipts, and the modal "修改单据" / "单据明细"
// for a stored receipt.

#include <QDialog>
#include <QWidget>

class ReceiptFrame;
class MainWindow;

class NewReceiptWindow : public QWidget {
    Q_OBJECT
public:
    // kind 0: a receipt with detail lines, 1: without; the first receipt it
    // prepares copies stored receipt copyOf when that is above 0.
    explicit NewReceiptWindow(int kind = 0, int copyOf = 0, QWidget* parent = nullptr);
    ReceiptFrame* frame() const { return frame_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Typed, unsaved changes are only thrown away when the operator says so.
    void closeEvent(QCloseEvent* event) override;

private:
    ReceiptFrame* frame_;
    bool shownOnce_ = false;
    int firstCopyOf_ = 0;
};

class StoredReceiptDialog : public QDialog {
    Q_OBJECT
public:
    StoredReceiptDialog(int receiptKey, int kind, bool readOnly, QWidget* parent = nullptr);
    ReceiptFrame* frame() const { return frame_; }
    // Whether the receipt was saved (the caller reloads it).
    bool saved() const;
    // Esc, "退出" and the close box ask before typed changes are thrown away.
    void reject() override;

private:
    ReceiptFrame* frame_;
};

// Opens the entry window of a receipt kind (0 with lines, 1 without) to copy
// stored receipt saleId: a window already open prepares itself again,
// otherwise its command (with its authority test) opens one.
void OpenReceiptEntryForCopy(MainWindow& main, int kind, int saleId);

// Registers "有明细收据开单" and "无明细收据开单" with the main window.
void RegisterReceiptWindows(MainWindow& main);
