/*
 * Lets the user maintain several small dictionaries through one window and one entry dialog. A
 * DictionaryKind supplies what differs between them: captions, data source and text length.
 * Choosing a kind on the left stores it in the window, switches the source and reloads the list;
 * the editor and the export caption then follow the stored kind. The dialog holds a reference to
 * its kind, and its saves are packed as functions for the caller to run.
 */
#include "ui/master/dictionary_windows.h"

#include "core/grids/grid_layout.h"
#include "core/master/name_code.h"
#include "core/state/app_state.h"
#include "core/state/settings.h"
#include "core/master/master_sources.h"
#include "ui/app/main_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Caption and source depend on the kind, but the authority module is the same for all kinds, so
// rights can't differ between dictionaries here.
MasterEditConfig EntryConfig(const DictionaryKind& kind)
{
    MasterEditConfig c;
    c.caption = kind.caption;
    c.source = DictionarySource(kind);
    c.module = AuthModule::Dictionaries;
    return c;
}

} // namespace

// ---------------------------------------------------------------- entry dialog

DictionaryEntryDialog::DictionaryEntryDialog(const DictionaryKind& kind, int openMode, DataGrid* listGrid, QWidget* parent)
    : MasterEditDialog(EntryConfig(kind), openMode, listGrid, parent)
    , kind_(kind)
{
    setObjectName(QStringLiteral("TFrm_AA_BaseEdit1"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    name_->setMaxLength(kind.maxLength());
    initials_ = new QLineEdit(this);
    initials_->setObjectName(QStringLiteral("Edit2"));
    initials_->setMaxLength(kind.maxLength());
    default_ = new QCheckBox(QStringLiteral("默认标志"), this);
    default_->setObjectName(QStringLiteral("CheckBox2"));
    stopped_ = new QCheckBox(QStringLiteral("停用标志"), this);
    stopped_->setObjectName(QStringLiteral("CheckBox1"));
    // Both text fields report their key presses to eventFilter(), which moves the focus on Enter.
    for (QLineEdit* edit : {name_, initials_})
        edit->installEventFilter(this);
    // Initials are derived only while their field is empty, so a code typed by hand is never
    // replaced. A blank name yields nothing. The code is cut to the kind's limit: with a limit of
    // 10, a 12-character code keeps its first 10.
    const auto fillInitials = [this] {
        if (initials_->text().isEmpty() && !name_->text().trimmed().isEmpty())
            initials_->setText(NameCode(name_->text()).left(kind_.maxLength()));
    };
    // editingFinished also fires when the field loses focus. That matters because eventFilter()
    // swallows Enter in the name field; moving the focus to the initials is what triggers the
    // fill. setText() doesn't emit it, so loading a record leaves empty initials empty.
    connect(name_, &QLineEdit::editingFinished, this, fillInitials);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(kind.caption + QStringLiteral("："), this), 0, 0, Qt::AlignRight);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("助记码："), this), 1, 0, Qt::AlignRight);
    fields->addWidget(initials_, 1, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(default_);
    flags->addWidget(stopped_);
    flags->addStretch();
    fields->addLayout(flags, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addWidget(buttonBar());
    resize(420, 180);
}

DictionaryEntry DictionaryEntryDialog::input() const
{
    // Matched by position: name, initials, default, stopped. Swapping the two flags would compile
    // and silently exchange their meaning.
    return {name_->text(), initials_->text(), default_->isChecked(), stopped_->isChecked()};
}

bool DictionaryEntryDialog::validate()
{
    if (name_->text().isEmpty()) {
        MasterInfo(kind_.caption + QStringLiteral("不能为空，请重新输入！"), this);
        name_->setFocus();
        return false;
    }
    return true;
}

// Mode 2 compares against the loaded entry through DictionaryUpdateArgs; any other mode inserts.
// The returned functions hold their own copy of the arguments and don't use the dialog.
std::function<Outcome()> DictionaryEntryDialog::prepareSave(int saveMode, RowSet* target)
{
    const DictionaryEntry edited = input();
    if (saveMode == 2) {
        const std::optional<UpdateRecordArgs> args =
            DictionaryUpdateArgs(kind_, recordKey(), edited, DictionaryEntry::FromRow(record(), 0), target);
        // Without update arguments there is nothing to write, and the database isn't called.
        if (!args)
            return [] { return Outcome::nothingToDo(); };
        return [args = *args] { return UpdateRecord(App().database, args); };
    }
    const InsertRecordArgs args = DictionaryInsertArgs(kind_, edited, target);
    return [args] { return InsertRecord(App().database, args); };
}

void DictionaryEntryDialog::showRecord()
{
    const DictionaryEntry e = DictionaryEntry::FromRow(record(), 0);
    name_->setText(e.name);
    initials_->setText(e.namecode);
    default_->setChecked(e.isDefault);
    stopped_->setChecked(e.stopped);
}

void DictionaryEntryDialog::clearForNew()
{
    name_->clear();
    initials_->clear();
    default_->setChecked(false);
    stopped_->setChecked(false);
}

// Enter walks from name to initials to the buttons. Returning true consumes the key; otherwise it
// would reach the dialog, where Qt lets Enter press the default button and could save too early.
bool DictionaryEntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == name_) {
                initials_->setFocus();
                return true;
            }
            if (watched == initials_) {
                // The focus goes to the first enabled button in this order: if save-and-new is
                // disabled, save-and-exit gets it. With none enabled the focus stays, and Enter is
                // still consumed.
                for (QPushButton* b : {saveNewButton(), saveExitButton(), cancelButton()}) {
                    if (b->isEnabled()) {
                        b->setFocus();
                        break;
                    }
                }
                return true;
            }
        }
    }
    return MasterEditDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- window

DictionaryWindow::DictionaryWindow(QWidget* parent)
    : FixedListWindow(AuthModule::Dictionaries,
                      {{"name", "名称", 200},
                       {"namecode", "助记码", 120},
                       {"defaultflag", "默认标志", 70, int(EditorKind::CheckBox)},
                       {"useflag", "停用标志", 70, int(EditorKind::CheckBox)}},
                      parent)
    , kind_(&DictionaryKinds().first())
{
    setObjectName(QStringLiteral("TFrm_AA_BaseList"));
    setWindowTitle(QStringLiteral("系统字典"));
    kinds_ = new QTreeWidget(this);
    kinds_->setObjectName(QStringLiteral("TreeView1"));
    kinds_->setHeaderHidden(true);
    kinds_->setRootIsDecorated(false);
    kinds_->setFixedWidth(150);
    // Items are added in the order of DictionaryKinds(), so an item's position is also the index
    // of its kind. The click handler relies on this; sorting the tree would open the wrong
    // dictionary.
    for (const DictionaryKind& kind : DictionaryKinds())
        kinds_->addTopLevelItem(new QTreeWidgetItem({kind.listCaption}));
    connect(kinds_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { chooseKind(kinds_->indexOfTopLevelItem(item)); });
    body()->insertWidget(0, kinds_);
}

// Runs for a click and for the first showing of the window. An index outside the list, such as -1,
// is ignored, and so is a call while the window is busy, so the kind can't change under running
// work.
void DictionaryWindow::chooseKind(int index)
{
    if (index < 0 || index >= DictionaryKinds().size() || busy())
        return;
    // Set before the reload, because createEditor() and the export caption read kind_. It points
    // into the list from DictionaryKinds(), whose elements must therefore stay in place.
    kind_ = &DictionaryKinds().at(index);
    // Needed for calls that don't come from a click, such as the first showing. It doesn't emit
    // itemClicked, so chooseKind() isn't entered again.
    kinds_->setCurrentItem(kinds_->topLevelItem(index));
    setSource(DictionarySource(*kind_));
    reload();
}

// The dialog is bound to the kind chosen at this moment and works on the grid that shows its
// entries.
std::unique_ptr<MasterEditDialog> DictionaryWindow::createEditor(int openMode)
{
    return std::make_unique<DictionaryEntryDialog>(*kind_, openMode, grid(), this);
}

void RegisterDictionaryCommand(MainWindow& main)
{
    main.registerHandler(QStringLiteral("B_B_BaseList"), [&main] {
        DictionaryWindow window(&main);
        window.exec();
        // Runs once exec() has returned, however the window was closed and whether or not an entry
        // was changed.
        LoadReceiptDefaults();
    });
}
