#pragma once
// The edit-dialog pattern of the master data: the record is loaded in the
// background, checked on the user-interface thread, saved in the background,
// and the saved row is copied into the list's grid without reloading it.
// "保存新增(&S)" saves a new record and stays open, "保存退出(&A)" saves
// (new or changed, by the open mode) and closes, "取消退出(&C)" closes.

#include "core/auth/authority.h"
#include "core/db/row_set.h"
#include "core/master/master_sources.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "ui/grids/grid_view.h"
class QPushButton;
class QWidget;

struct MasterEditConfig {
    QString caption;
    MasterSource source; // where the record comes from
    QString layoutName;  // the labels take their captions from this layout
    AuthModule module = AuthModule::Goods;
    QStringList copySkip; // list columns never copied back
};

class MasterEditDialog : public QDialog {
    Q_OBJECT
public:

    // openMode 0 adds, 1 changes the list grid's current row.
    MasterEditDialog(MasterEditConfig config, int openMode, DataGrid* listGrid, QWidget* parent = nullptr);

    int openMode() const { return openMode_; }
    int saveMode() const { return saveMode_; }
    int recordKey() const { return recordKey_; }
    RowSet& record() { return record_; }
    // A load or save is running (the record or a load the dialog added).
    bool busy() const { return busy_ || extraLoads_ > 0; }
    QPushButton* saveNewButton() const { return saveNew_; }
    QPushButton* saveExitButton() const { return saveExit_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The answer of the last save.
    const Outcome& lastAnswer() const { return lastAnswer_; }

public slots:
    // Loads the record (or clears the fields) and the label captions.
    void start();
    void saveNew();
    void saveAndClose();

signals:
    void taskFinished();
    // A saved new record was added to the list's rows.
    void recordAddedToList();

protected:
    // Checks the input; shows the message and focuses the field on failure.
    virtual bool validate() = 0;
    // Collects the input (user-interface thread) and returns the save that runs
    // on the background thread: ok, nothing to do (nothing changed), refused or failed.
    // The save reads the saved row back into target, a row set that belongs to
    // the task (never to the dialog, which may go meanwhile); record() takes it
    // when the dialog is still there.
    virtual std::function<Outcome()> prepareSave(int saveMode, RowSet* target) = 0;
    // Shows the loaded record (row 0 of record()).
    virtual void showRecord() = 0;
    // Clears every field as for a new record.
    virtual void clearForNew() = 0;
    virtual QWidget* firstField() const = 0;
    // The container whose direct labels are renamed from the layout.
    virtual QWidget* labelContainer() const { return const_cast<MasterEditDialog*>(this); }
    // Further loads of the concrete dialog, started after the record's load
    // (recordKey() is known); they count in busy() between begin and end.
    virtual void startExtraLoads() {}
    void beginExtraLoad() { ++extraLoads_; }
    void endExtraLoad() { --extraLoads_; }
    // The row of buttons, for the concrete dialog's layout.
    QWidget* buttonBar() const { return buttonBar_; }
    const MasterEditConfig& config() const { return config_; }
    DataGrid* listGrid() const { return listGrid_; }

private:
    void save(int saveMode);
    void copyToList();

    MasterEditConfig config_;
    int openMode_ = 0;
    int saveMode_ = 0;
    int recordKey_ = 0;
    RowSet record_;
    QPointer<DataGrid> listGrid_;
    QWidget* buttonBar_;
    QPushButton* saveNew_;
    QPushButton* saveExit_;
    QPushButton* cancel_;
    bool busy_ = false;
    int extraLoads_ = 0;
    Outcome lastAnswer_;
};
