/*
 * Manages print styles in two dialogs: a list of the styles of one kind, and a form that adds or
 * edits one style. The list loads its rows in a task when it is first shown and again when the
 * kind changes, and its commands work on the current row, except deletion, which prefers the
 * checked rows. The form must be loaded before it is used; after a successful save it hands the
 * stored row back to the list, which updates itself without loading again. Finishing steps of
 * tasks test a QPointer first, since the dialog may be gone by then.
 */
#include "ui/printing/print_style_windows.h"

#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/printing/print_styles.h"
#include "core/printing/receipt_printing.h"
#include "core/state/app_state.h"
#include "report/template_xml.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/printing/printing_hooks.h"
#include "ui/printing/receipt_print.h"
#include "ui/common/ui_texts.h"
#include "report/file_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPointer>
#include <memory>

using namespace printing;

namespace {

// The pattern is given in both letter cases, so files match on platforms where file name filters
// are case-sensitive.
const QString kFileFilter = QStringLiteral("报表文件 (*.fr3 *.FR3)");

QString OpenFileName(QWidget* parent)
{
    // An installed hook replaces the file dialog completely. Callers take an empty path to mean
    // that nothing was chosen and stop without a message.
    if (PrintingUi().openFile)
        return PrintingUi().openFile(parent, kFileFilter);
    return ChooseOpenFile(parent, QStringLiteral("导入样式"), QString(), kFileFilter);
}

QString SaveFileName(QWidget* parent, const QString& proposed)
{
    if (PrintingUi().saveFile)
        return PrintingUi().saveFile(parent, proposed, kFileFilter);
    return ChooseSaveFile(parent, QStringLiteral("导出样式"), proposed, kFileFilter);
}

// Describes one read-only grid column. The column argument must be the field name in the loaded
// rows, because that is how the cell finds its value; the caption is only what the header shows.
GridColumnLayout Column(const char* column, const char* caption, int width, int order, int editor = 0)
{
    GridColumnLayout c;
    c.gridName = QStringLiteral("打印配置");
    c.trueColumn = QString::fromUtf8(column);
    c.caption = QString::fromUtf8(caption);
    c.systemCaption = c.caption;
    c.width = width;
    c.order = order;
    c.editorCode = editor;
    c.readOnly = true;
    return c;
}

// The columns of the style list.
QVector<GridColumnLayout> StyleListLayout()
{
    // These field names are the same ones the commands read with rows_.text, except printcfgid,
    // the key, which the commands need but the grid doesn't show.
    return {Column("stylename", "样式名称", 140, 1), Column("MydefineName", "自定义抬头", 100, 2),
            Column("remark", "说明", 150, 3), Column("defaultstyle", "默认", 45, 4, 2),
            Column("PrintFile", "打印文件名称", 130, 5)};
}

} // namespace

// List window ----------------------------------------------------------------

PrintStyleListDialog::PrintStyleListDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_PR_PrintCfgList"));
    setWindowTitle(QStringLiteral("打印配置"));
    setMinimumSize(835, 500);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setFixedWidth(130);
    // The position of an item is its kind: a click passes index 0 or 1 straight to selectKind, so
    // the order here must match the numbering that LoadStyleList and StyleKindName expect.
    for (const char* text : {"有明细样式", "无明细样式"})
        tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(text)}));
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { selectKind(tree_->indexOfTopLevelItem(item)); });

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid is given the address of rows_, so rows_ must stay the same object. Later loads
    // assign into it and then call reload to make the grid show the new content.
    grid_->setRows(&rows_);
    // A double click edits the style, but not in the check column, where two quick clicks are more
    // likely meant to tick and untick the row.
    connect(grid_->view(), &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !(grid_->model()->hasCheckColumn() && index.column() == 0))
            editStyle();
    });

    struct ButtonDef {
        const char* name;
        const char* caption;
        void (PrintStyleListDialog::*command)();
    };
    // Each entry ties an object name and a caption to a member function. The buttons appear in the
    // order of this table, and a new command needs only a new entry and a matching method.
    const ButtonDef defs[] = {
        {"BitBtn2", "新增样式", &PrintStyleListDialog::addStyle},
        {"BitBtn10", "导入样式", &PrintStyleListDialog::importStyle},
        {"BitBtn8", "修改抬头", &PrintStyleListDialog::editStyle},
        {"BitBtn7", "删除样式", &PrintStyleListDialog::deleteStyles},
        {"BitBtn1", "编辑样式", &PrintStyleListDialog::designStyle},
        {"BitBtn5", "预览样式", &PrintStyleListDialog::previewStyle},
        {"BitBtn4", "导出样式", &PrintStyleListDialog::exportStyle},
        {"BitBtn9", "恢复默认样式", &PrintStyleListDialog::restoreStyle},
    };
    auto* buttons = new QHBoxLayout;
    for (const ButtonDef& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setObjectName(QString::fromUtf8(d.name));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them, possibly the one that deletes.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, d.command);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("退出(&C)"), this);
    close->setObjectName(QStringLiteral("BitBtn3"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(grid_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // However the dialog ends, the rows are closed and the grid is reloaded to match. From then on
    // currentRow returns -1, so commands that need a row do nothing.
    connect(this, &QDialog::finished, this, [this] { rows_.close(); grid_->reload(); });
}

// The first show sizes the window and starts the first load; later shows leave both alone. The
// size is three quarters of the parent but never under the minimum: a parent of 1200 by 600 gives
// 900 by 500, since 450 would be too low.
void PrintStyleListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (QWidget* p = parentWidget())
        resize(std::max(835, p->width() * 3 / 4), std::max(500, p->height() * 3 / 4));
    tree_->setCurrentItem(tree_->topLevelItem(0));
    kind_ = 0;
    loadList();
}

// Kinds other than 0 and 1 are ignored, including the -1 that indexOfTopLevelItem gives for an
// unknown item. Setting the current item doesn't come back here, because itemClicked is emitted
// for mouse clicks only.
void PrintStyleListDialog::selectKind(int kind)
{
    if (kind < 0 || kind > 1)
        return;
    kind_ = kind;
    tree_->setCurrentItem(tree_->topLevelItem(kind));
    loadList();
}

// Loads the styles of the current kind in a task. The task fills its own RowSet, shared by both
// lambdas, and rows_ is replaced only in the finishing step, so the grid never reads rows that are
// still being filled.
void PrintStyleListDialog::loadList()
{
    auto loaded = std::make_shared<RowSet>();
    // Copied so that the task doesn't read the member, which may change while it runs.
    const int kind = kind_;
    RunTask(this, kLoadingText, [loaded, kind] { LoadStyleList(*loaded, kind); },
            [self = QPointer<PrintStyleListDialog>(this), this, loaded] {
                if (!self)
                    return;
                rows_ = *loaded;
                // The columns are built once, and only after a load that really opened the rows;
                // if the first load fails to open them, the next one tries again.
                if (!gridBuilt_ && rows_.isOpen()) {
                    GridBuildOptions options;
                    options.checkColumn = true;
                    options.readOnly = true;
                    grid_->build(StyleListLayout(), options);
                    grid_->view()->horizontalHeader()->setStretchLastSection(true);
                    gridBuilt_ = true;
                }
                grid_->reload();
                grid_->view()->horizontalHeader()->setSortIndicatorShown(false);
                // Start on the first row, so that the commands have a style to work on at once.
                if (!rows_.isEmpty())
                    setCurrentRow(0);
                emit listLoaded();
            });
}

// Returns -1 only when there are no rows. With rows present but no valid current index in the
// view, row 0 is used, so a result of 0 or more can index rows_ directly.
int PrintStyleListDialog::currentRow() const
{
    if (!rows_.isOpen() || rows_.isEmpty())
        return -1;
    const int row = grid_->view()->currentIndex().row();
    return row >= 0 && row < rows_.rowCount() ? row : 0;
}

void PrintStyleListDialog::setCurrentRow(int row)
{
    // With a check column, model column 0 holds the tick boxes, so the first data column is 1.
    const int column = grid_->model()->hasCheckColumn() ? 1 : 0;
    grid_->view()->setCurrentIndex(grid_->model()->index(row, column));
}

// Checked rows win over the current one: with rows 1 and 3 checked and row 5 current, the result
// is 1 and 3. It is empty only when nothing is checked and the list has no rows.
QVector<int> PrintStyleListDialog::selectedRows() const
{
    QVector<int> rows = grid_->model()->checkedRows();
    if (rows.isEmpty() && currentRow() >= 0)
        rows.append(currentRow());
    // Ascending order matters to deleteStyles, which walks the list backwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Shows the reason for a refusal itself, so a caller only has to return when this is false.
bool PrintStyleListDialog::allowed(int operation)
{
    const Outcome allowed = CheckAuthority(RefusalPath::StaffDirectory, AuthModule::PrintStyles, static_cast<AuthOp>(operation));
    if (allowed.isOk())
        return true;
    PrintingInfo(allowed.message(), this);
    return false;
}

// Checks the current style's file in three steps: a name is stored, the file exists, and it loads
// as a template. Each failed step shows its own message and returns an empty path. The caller must
// have made sure that there is a current row.
QString PrintStyleListDialog::checkedTemplateFile(const QString& emptyMessage)
{
    const int row = currentRow();
    const QString printFile = rows_.text(row, QStringLiteral("PrintFile"));
    if (printFile.trimmed().isEmpty()) {
        PrintingInfo(emptyMessage, this);
        return {};
    }
    const QString path = StyleFilePath(printFile);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        PrintingInfo(QStringLiteral("样式文件不存在或丢失！"), this);
        return {};
    }
    // The print itself stays silent; here the person is told what is wrong with the file.
    report::Template tmpl;
    if (const Outcome loaded = report::LoadTemplate(path, tmpl); !loaded.isOk()) {
        PrintingInfo(QStringLiteral("样式文件无法使用：") + loaded.message(), this);
        return {};
    }
    return path;
}

void PrintStyleListDialog::designStyle()
{
    if (!allowed(int(AuthOp::Change)) || currentRow() < 0)
        return;
    // The key is read before the file check, which may open a message box, so the style stays the
    // one chosen when the command began.
    const int key = rows_.integer(currentRow(), QStringLiteral("printcfgid"));
    if (checkedTemplateFile(QStringLiteral("请选择您要编辑的样式！")).isEmpty())
        return;
    // The same call serves designing and previewing; its first argument is true here and false in
    // previewStyle. The style is passed by key, and the checked path serves only as a yes or no.
    if (const Outcome shown = PrintReceipt(true, 0, nullptr, 0, key, this); !shown.isOk())
        PrintingInfo(QStringLiteral("样式文件无法使用：") + shown.message(), this);
}

void PrintStyleListDialog::previewStyle()
{
    if (currentRow() < 0)
        return;
    const int key = rows_.integer(currentRow(), QStringLiteral("printcfgid"));
    if (checkedTemplateFile(QStringLiteral("请选择您要预览的样式！")).isEmpty())
        return;
    if (const Outcome shown = PrintReceipt(false, 0, nullptr, 0, key, this); !shown.isOk())
        PrintingInfo(QStringLiteral("样式文件无法使用：") + shown.message(), this);
}

void PrintStyleListDialog::addStyle()
{
    if (!allowed(int(AuthOp::Add)))
        return;
    openEditDialog(0, {}, {});
}

void PrintStyleListDialog::importStyle()
{
    if (!allowed(int(AuthOp::Add)))
        return;
    const QString path = OpenFileName(this);
    if (path.isEmpty())
        return;
    // The file name without its last extension is proposed as the style name: "shop.a4.fr3" gives
    // "shop.a4".
    openEditDialog(0, path, QFileInfo(path).completeBaseName());
}

void PrintStyleListDialog::editStyle()
{
    if (!allowed(int(AuthOp::Change)) || currentRow() < 0)
        return;
    openEditDialog(1, {}, {});
}

// Mode 0 adds a style and mode 1 edits the current row, whose key is needed only then. An empty
// sourcePath in mode 0 means that the new style starts from the sample template.
void PrintStyleListDialog::openEditDialog(int openMode, const QString& sourcePath, const QString& proposedName)
{
    const int key = openMode == 1 ? rows_.integer(currentRow(), QStringLiteral("printcfgid")) : 0;
    PrintStyleDialog dialog(openMode, kind_, sourcePath, key, this, this);
    // The name can be set before load, because loading in mode 0 leaves the name field alone. The
    // field's limit of 50 characters cuts a longer file name.
    if (!proposedName.isEmpty())
        dialog.nameEdit()->setText(proposedName);
    dialog.load();
    if (PrintingUi().runEditDialog)
        PrintingUi().runEditDialog(dialog);
    else
        dialog.exec();
}

// Puts a row saved by the edit dialog into the list. A new style is appended; an edited one
// overwrites the current row, so the current row must not change while the dialog is open. Nothing
// happens when either row set is closed or nothing was saved.
void PrintStyleListDialog::takeSavedRow(const RowSet& saved, int openMode)
{
    if (!saved.isOpen() || saved.isEmpty() || !rows_.isOpen())
        return;
    int row = currentRow();
    if (openMode == 0 || row < 0)
        row = rows_.appendRow();
    for (const RowSetColumn& column : rows_.columns()) {
        // Columns are matched by name, so the saved row may hold them in another order.
        const int source = saved.columnIndex(column.name);
        if (source < 0)
            break;
        rows_.setValue(row, column.name, saved.value(0, source));
    }
    rows_.acceptChanges();
    grid_->reload();
    setCurrentRow(row);
}

// Deletes the chosen styles one by one in a task and gathers the refusals into one report, shown
// at the end. A refused style stays in the list and the others go on, while an exception ends the
// run; styles deleted before it remain deleted.
void PrintStyleListDialog::deleteStyles()
{
    if (!allowed(int(AuthOp::Delete)) || currentRow() < 0)
        return;
    if (!PrintingQuestion(QStringLiteral("是否确定删除？"), this))
        return;
    struct Item {
        int row;
        int key;
        QString file;
    };
    QVector<Item> items;
    // Row number, key and file name are copied before the task starts, so the task itself doesn't
    // need to read rows_ or the grid.
    for (int row : selectedRows())
        items.append({row, rows_.integer(row, QStringLiteral("printcfgid")), rows_.text(row, QStringLiteral("PrintFile"))});
    auto report = std::make_shared<QString>();
    QPointer<PrintStyleListDialog> self(this);
    RunTask(this, kDeletingText,
            [self, items, report] {
                // Going from the last row up keeps the remaining row numbers right. With rows 1
                // and 3 chosen, removing 3 first leaves 1 where it was; the other way round, the
                // old row 3 would have become row 2.
                for (auto it = items.crbegin(); it != items.crend(); ++it) {
                    Outcome deleted;
                    try {
                        deleted = DeleteStyle(it->key, it->file);
                    } catch (const std::exception& e) {
                        *report += QStringLiteral("操作失败：") + QString::fromLocal8Bit(e.what()) + QStringLiteral("！\r\n");
                        return;
                    }
                    if (deleted.isOk()) {
                        const int row = it->row;
                        // The grid and rows_ belong to the user interface, so the removal is
                        // passed to its thread. The dialog is checked there again, since it may
                        // have closed since the style was deleted.
                        RunOnUiThread([self, row] {
                            if (!self)
                                return;
                            // Clear the tick while the number still names this row; after the
                            // removal it would name the next one.
                            self->grid_->model()->setRowChecked(row, false);
                            self->grid_->model()->removeRows({row});
                            self->rows_.acceptChanges();
                        });
                    } else {
                        *report += QStringLiteral("序号") + QString::number(it->row + 1) + QStringLiteral("：")
                            + deleted.message() + QStringLiteral("\r\n");
                    }
                }
            },
            [self, this, report] {
                if (!self)
                    return;
                if (!report->isEmpty())
                    PrintingReport(*report, this);
                // Emitted even when all went well, with an empty report.
                emit deleteFinished(*report);
            });
}

void PrintStyleListDialog::restoreStyle()
{
    if (!allowed(int(AuthOp::Change)) || currentRow() < 0)
        return;
    if (!PrintingQuestion(QStringLiteral("是否确定恢复默认样式？"), this))
        return;
    // Only the current row is restored, even when other rows are checked. The kind of the list
    // goes along with the file name.
    const Outcome restored = RestoreStyle(kind_, rows_.text(currentRow(), QStringLiteral("PrintFile")));
    PrintingInfo(restored.isOk() ? QStringLiteral("恢复成功！") : restored.message(), this);
}

void PrintStyleListDialog::exportStyle()
{
    if (!allowed(int(AuthOp::Export)) || currentRow() < 0)
        return;
    const int row = currentRow();
    // The style's name is proposed as the file name; an empty answer ends the export quietly.
    const QString target = SaveFileName(this, rows_.text(row, QStringLiteral("stylename")) + QStringLiteral(".fr3"));
    if (target.isEmpty())
        return;
    const Outcome exported = ExportStyle(rows_.text(row, QStringLiteral("PrintFile")), target);
    PrintingInfo(exported.isOk() ? QStringLiteral("导出成功！") : exported.message(), this);
}

// Edit dialog ----------------------------------------------------------------

PrintStyleDialog::PrintStyleDialog(int openMode, int kind, const QString& sourcePath, int styleKey,
                                             PrintStyleListDialog* list, QWidget* parent)
    : QDialog(parent), openMode_(openMode), kind_(kind), sourcePath_(sourcePath), styleKey_(openMode == 1 ? styleKey : 0),
      list_(list)
{
    setObjectName(QStringLiteral("TFrm_PR_PrintCfgEdit1"));
    setWindowTitle(QStringLiteral("打印资料"));

    kindBox_ = new QComboBox(this);
    kindBox_->setObjectName(QStringLiteral("ComboBox1"));
    kindBox_->addItems({StyleKindName(0), StyleKindName(1)});
    // The kind comes from the list and can't be changed here, so the box is disabled and only
    // shows it.
    kindBox_->setCurrentIndex(kind == 1 ? 1 : 0);
    kindBox_->setEnabled(false);
    // A maxLength of 0 leaves the field at Qt's own limit, as for the file name, which is filled
    // by load and can't be typed.
    auto edit = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    nameEdit_ = edit("Edit1", 50);
    headerEdit_ = edit("Edit2", 50);
    headerEdit_->setText(QStringLiteral("收据"));
    remarkEdit_ = edit("Edit4", 50);
    fileEdit_ = edit("Edit3", 0);
    fileEdit_->setReadOnly(true);
    defaultBox_ = new QCheckBox(QStringLiteral("默认样式"), this);
    defaultBox_->setObjectName(QStringLiteral("CheckBox1"));

    saveButton_ = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton_->setObjectName(QStringLiteral("BitBtn3"));
    saveButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    connect(saveButton_, &QPushButton::clicked, this, &PrintStyleDialog::save);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("样式类型："), kindBox_);
    form->addRow(QStringLiteral("样式名称："), nameEdit_);
    form->addRow(QStringLiteral("自定义抬头："), headerEdit_);
    form->addRow(QStringLiteral("说明："), remarkEdit_);
    form->addRow(QStringLiteral("打印文件名称："), fileEdit_);
    form->addRow(QString(), defaultBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // This chain also sets the path of the Enter key, which moves on with focusNextChild.
    setTabOrder(kindBox_, nameEdit_);
    setTabOrder(nameEdit_, headerEdit_);
    setTabOrder(headerEdit_, remarkEdit_);
    setTabOrder(remarkEdit_, fileEdit_);
    setTabOrder(fileEdit_, defaultBox_);
    setTabOrder(defaultBox_, saveButton_);
    setTabOrder(saveButton_, cancelButton_);
    resize(420, sizeHint().height());
}

// Enter walks through the form instead of closing it. From the remark it goes to the file name,
// from there past the check box to Save, and one more Enter presses Save. Other keys keep their
// usual meaning in a dialog, such as Escape to cancel.
void PrintStyleDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        if (focus == fileEdit_ || focus == defaultBox_) {
            saveButton_->setFocus();
            return;
        }
        if (focus == saveButton_ || focus == cancelButton_) {
            static_cast<QPushButton*>(focus)->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Fills the form in a task and emits loaded when done. Editing shows the stored row; adding shows
// the file name made from the next free number. Both are fetched in either mode, but the number is
// used only for a new style.
void PrintStyleDialog::load()
{
    auto edit = std::make_shared<RowSet>();
    auto number = std::make_shared<int>(1);
    const int key = styleKey_;
    const int kind = kind_;
    RunTask(this, kLoadingText,
            [edit, number, key, kind] {
                LoadStyle(*edit, key);
                *number = NextStyleNumber(kind);
            },
            [self = QPointer<PrintStyleDialog>(this), this, edit, number] {
                if (!self)
                    return;
                // Kept beyond filling the form: save passes this row set to EditStyle as the
                // stored state.
                edit_ = *edit;
                if (openMode_ == 1) {
                    if (edit_.isOpen() && !edit_.isEmpty()) {
                        const int index = kindBox_->findText(edit_.text(0, QStringLiteral("DefaultName")));
                        // A stored kind name that the box doesn't know leaves the kind from the
                        // list in place.
                        if (index >= 0)
                            kindBox_->setCurrentIndex(index);
                        nameEdit_->setText(edit_.text(0, QStringLiteral("stylename")));
                        headerEdit_->setText(edit_.text(0, QStringLiteral("MydefineName")));
                        fileEdit_->setText(edit_.text(0, QStringLiteral("PrintFile")));
                        remarkEdit_->setText(edit_.text(0, QStringLiteral("remark")));
                        defaultBox_->setChecked(edit_.integer(0, QStringLiteral("defaultstyle")) != 0);
                    }
                } else {
                    // The number is remembered because AddStyle needs it together with the file
                    // name built from it.
                    number_ = *number;
                    fileEdit_->setText(StyleFileName(kind_, number_));
                }
                nameEdit_->setFocus();
                emit loaded();
            });
}

// Checks the input, then adds or edits the style in a task. Each outcome reported to a dialog that
// still exists ends in saveFinished, with the message on failure and an empty string otherwise.
// After a failure the form stays open for another try.
void PrintStyleDialog::save()
{
    if (openMode_ == 0) {
        // Only a new style needs a source file. The sample path is used for this check alone;
        // AddStyle gets sourcePath_ as it is, possibly empty.
        const QString source = sourcePath_.isEmpty() ? SampleTemplatePath(kind_) : sourcePath_;
        if (!QFileInfo(source).isFile()) {
            PrintingInfo(QStringLiteral("模板报表文件不存在或丢失！"), this);
            emit saveFinished(QStringLiteral("模板报表文件不存在或丢失！"));
            return;
        }
    }
    if (nameEdit_->text().isEmpty()) {
        PrintingInfo(QStringLiteral("样式名称不能为空，请重新输入！"), this);
        nameEdit_->setFocus();
        emit saveFinished(QStringLiteral("样式名称不能为空，请重新输入！"));
        return;
    }
    // All values are taken from the widgets and members here, before the task starts. The task
    // captures these copies and so touches neither the widgets nor the dialog.
    const StyleFields fields{nameEdit_->text(), headerEdit_->text(), remarkEdit_->text(), defaultBox_->isChecked()};
    const int mode = openMode_, kind = kind_, key = styleKey_, number = number_;
    const QString source = sourcePath_, fileName = fileEdit_->text();
    const RowSet stored = edit_;
    auto saved = std::make_shared<RowSet>();
    auto result = std::make_shared<Outcome>();
    RunTask(this, kSavingText,
            [=] {
                *result = mode == 0 ? AddStyle(kind, source, fields, fileName, number, saved.get())
                                    : EditStyle(key, kind, stored, fields, saved.get());
            },
            [self = QPointer<PrintStyleDialog>(this), this, saved, result] {
                if (!self)
                    return;
                // On failure the name is selected, ready to be typed over.
                if (result->isFailure()) {
                    PrintingInfo(result->message(), this);
                    nameEdit_->setFocus();
                    nameEdit_->selectAll();
                    emit saveFinished(result->message());
                    return;
                }
                if (result->isOk()) {
                    edit_ = *saved;
                    // The list may be null, in which case the dialog saves without anyone to tell.
                    // It is updated before accept, while this dialog is still open.
                    if (list_)
                        list_->takeSavedRow(edit_, openMode_);
                }
                emit saveFinished(QString());
                accept();
            });
}
