#pragma once
// What the two receipt entry screens share: the title "收款收据", the header
// (date, number, operator, payer and the people and payment method of the
// receipt, with their lookups), the print choice and the commands "新单",
// "保存" and "退出", and the flows that prepare, load and save a receipt. New
// mode writes new receipts one after the other; edit mode changes (or only
// shows) one stored receipt. The screens add their body: the line grid
// (ReceiptWithLinesFrame) or the single item with its typed total (ReceiptTotalFrame).

#include "core/db/row_set.h"
#include "core/receipts/receipt_entry.h"

#include <QHash>
#include <QWidget>
#include <functional>

class LookupBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class NameLookupFrame;
class RecordLookupFrame;
struct LookupParams;
struct LookupSource;

class ReceiptFrame : public QWidget {
    Q_OBJECT
public:
    int receiptKey() const { return key_; }
    bool editMode() const { return editMode_; }
    bool saved() const { return saved_; }
    bool busy() const { return pending_ > 0; }
    RowSet& lines() { return lines_; }
    RecordLookupFrame* twoListLookup() const { return twoQuery_; }
    NameLookupFrame* oneListLookup() const { return oneQuery_; }
    // Line edits by their control names (Edit1 … Edit7, EditOP, Box_*), for
    // callers that find controls by name.
    QLineEdit* field(const QString& name) const;
    QDateEdit* datePicker() const { return date_; }
    QComboBox* remarkBox() const { return remark_; }
    QComboBox* printStyleBox() const { return printStyle_; }
    QCheckBox* printBox() const { return print_; }
    // Buttons by their control names (BitBtn1 保存, BitBtn3 退出, BitBtn4 新单, ...).
    QPushButton* button(const QString& objectName) const;
    QAction* menuAction(const QString& text) const;
    ReceiptHeader header() const;
    virtual ReceiptKind kind() const = 0;
    // Why the receipt on the screen cannot be saved (empty when it can).
    QString saveRefusal() const { return saveRefusal_; }
    // The line above the header: the receipt's state when it cannot be saved,
    // or the note that the last receipt was saved.
    QLabel* stateLabel() const { return stateLabel_; }
    // True when the operator typed something since the receipt was prepared
    // or saved and it could still be saved.
    bool hasUnsavedChanges();
    // Asks before typed changes are thrown away; true when the screen may close.
    bool confirmDiscard();

    // Runs after a save of a new receipt instead of printing it (tests).
    std::function<void(int receiptKey, int styleKey)> printHook;

public slots:
    // Prepares a new receipt (new mode) or loads the stored one (edit mode).
    void prepareReceipt();
    // Prepares a new receipt with the header and lines of stored receipt saleId.
    void prepareCopyOf(int saleId);
    // "保存(&S)".
    void saveReceipt();
    // "新单(&N)": asks, then prepares the next receipt.
    void newReceipt();
    // "导出收款信息到粘贴板".
    void copyCollectionText();
    // "表格列配置".
    virtual void editLayout() = 0;

signals:
    // A background step finished.
    void taskFinished();
    // Edit mode: the receipt was saved (the host closes).
    void receiptSaved();
    // "退出(&C)".
    void closeRequested();

protected:
    ReceiptFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent);

    // The screen's layout below the header, and the row of commands.
    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* commandRow() const { return commands_; }
    // Adds the popup menu "其它操作" with these entries and the right-hand commands.
    void finishCommands(const QList<QPair<QString, std::function<void()>>>& menuItems);
    // A body control that Enter reaches after the header (in the order added).
    void addToEnterOrder(QWidget* widget);
    // A box dropping down source (in the two-list lookup when twoList);
    // adjust completes the lookup's parameters before each drop-down.
    LookupBox* addLookupBox(QWidget* parent, const QString& objectName, const LookupSource& source, bool twoList,
                            std::function<void(LookupParams&)> adjust = {});
    // A body line edit that field() finds by its control name.
    void registerField(QLineEdit* edit);
    LookupBox* customerBox() const { return customerBox_; }

    // The body of a new receipt (source: the receipt being copied, or empty)
    // or of the stored receipt (source: its stored row).
    virtual void prepareBody(bool newReceipt, const RowSet& source) = 0;
    // Loads the lines of receipt key (and appends copies of the lines of
    // copyLinesFrom) in the background, between beginTask and endTask.
    virtual void loadBody(int key, int copyLinesFrom) = 0;
    // Checks the body before a save (showing its message) and gives the amounts.
    virtual bool checkBody(ReceiptAmounts& amounts) = 0;
    virtual void setBodyEditable(bool editable) = 0;
    virtual QString collectionText() const = 0;
    // Commits an open cell editor before a save.
    virtual void commitEdits() {}

    void beginTask() { ++pending_; }
    void endTask();
    // The receipt cannot be saved: the reason shows on the screen, 保存 and
    // the body stay disabled until the next receipt is prepared.
    void refuseSave(const QString& reason);
    // What the body holds, to notice typed changes (default: every line value).
    virtual QString bodyFingerprint() const;
    RowSet lines_;
    int key_;
    bool editMode_;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new receipt whose number is still the proposal proposes again when
    // the screen is shown: the rule may have changed, or another writer
    // used the number meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    // prepareReceipt; in new mode a copy of receipt copyOf when it is above 0.
    void prepare(int copyOf);
    void proposeAgain();
    void buildHeader();
    void fillHeader(const ReceiptHeader& h, bool withDateCodeOperator);
    void dropDown(LookupBox* box, const LookupSource& source, bool twoList,
                  const std::function<void(LookupParams&)>& adjust);
    bool allowedSave();
    QString fingerprint() const;
    void showNotice(const QString& text, bool warning);

    bool readOnly_;
    bool saved_ = false;
    int pending_ = 0;
    bool snapshotPending_ = false;
    QString snapshot_;
    // The number proposed for the new receipt on the screen (empty in edit mode).
    QString proposedCode_;
    QString saveRefusal_;
    QLabel* stateLabel_ = nullptr;
    RowSet stored_;
    QHash<QString, QLineEdit*> fields_;
    QList<QWidget*> enterOrder_;
    QWidget* headerBox_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QHBoxLayout* commands_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QLineEdit* operatorEdit_ = nullptr;
    LookupBox* customerBox_ = nullptr;
    QLineEdit* linkmanEdit_ = nullptr;
    QLineEdit* phoneEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    LookupBox* supervisorBox_ = nullptr;
    LookupBox* accountantBox_ = nullptr;
    LookupBox* payeeBox_ = nullptr;
    LookupBox* salespersonBox_ = nullptr;
    LookupBox* departmentBox_ = nullptr;
    LookupBox* payMethodBox_ = nullptr;
    QComboBox* remark_ = nullptr;
    QComboBox* printStyle_ = nullptr;
    QCheckBox* print_ = nullptr;
    QLabel* printLabel_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QMenu* menu_ = nullptr;
    NameLookupFrame* oneQuery_ = nullptr;
    RecordLookupFrame* twoQuery_ = nullptr;

protected:
    // The header captions are renamed from this layout's labels.
    void loadHeaderCaptions();
};
