/*
 * Takes the user through importing an Excel sheet in a dialog of three pages: the choice of kind,
 * file and sheet, the matching of fields to headings, and the run with its lists of successes and
 * failures. goNext() guards the way forward: it has the sheet read and the mapping table built,
 * then checks the required fields and starts runImport(). The import works on copies of its input,
 * and running_ blocks paging and closing until it is done. The result lists can be exported as
 * text files.
 */
#include "ui/import/import_wizard.h"

#include "core/import/import_runner.h"
#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "report/file_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kFileError = QStringLiteral("您要导入的文件错误，请重新选择！详细信息：");
const QString kFileMissing = QStringLiteral("您要导入的文件不存在，请重新选择！");

QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* PageTitle(QWidget* parent)
{
    auto* title = new QLabel(QStringLiteral("请操作......"), parent);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    return title;
}

} // namespace

ImportWizard::ImportWizard(int kind, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_AA_InputData1"));
    setMinimumSize(835, 500);
    // Three quarters of the parent, but not below the minimum: a parent of 1600 x 900 gives 1200 x
    // 675, while one 1000 wide would give 750 and so stays at 835.
    if (parent)
        resize(std::max(835, parent->width() * 3 / 4), std::max(500, parent->height() * 3 / 4));
    auto* outer = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    kindBox_ = new QComboBox(this);
    kindBox_->setObjectName(QStringLiteral("Box_InputFlag"));
    // From kind 2 on, the user can switch between the two receipt kinds; a lower kind is the only
    // entry. The item data holds the ImportKind number that kind() casts back, so the numbers here
    // must agree with that enum.
    if (kind >= 2) {
        kindBox_->addItem(ImportItemText(ImportKind::ReceiptLines), 2);
        kindBox_->addItem(ImportItemText(ImportKind::ReceiptItems), 3);
    } else {
        kindBox_->addItem(ImportItemText(ImportKind(kind)), kind);
    }
    setWindowTitle(ImportWindowCaption(ImportKind(kindBox_->currentData().toInt())));
    // The order of adding sets the page indexes 0, 1 and 2 that showPage() and goNext() rely on.
    // kindBox_ has to exist before, because the choice page places and connects it.
    pages_->addWidget(buildChoicePage());
    pages_->addWidget(buildMappingPage());
    pages_->addWidget(buildResultPage());
    outer->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    auto* site = new QLabel(this);
    site->setObjectName(QStringLiteral("LB_OfficialURL"));
    site->setToolTip(QStringLiteral("访问官方网站"));
    // The setting is placed inside markup, so it is escaped both as attribute and as text; without
    // a setting the label stays blank.
    if (!App().settings.webSite.isEmpty())
        site->setText("<a href=\"" + App().settings.webSite.toHtmlEscaped() + "\">" + App().settings.webSite.toHtmlEscaped() + "</a>");
    // The link goes through openOnDesktop() and not through the label's own opening, so that
    // openUrlHook applies here as well.
    connect(site, &QLabel::linkActivated, this, [this](const QString& link) { openOnDesktop(QUrl(link)); });
    buttons->addWidget(site);
    buttons->addStretch();
    back_ = Button("BitBtn1", QStringLiteral("上一步(&P)"), this);
    next_ = Button("BitBtn2", QStringLiteral("下一步(&N)"), this);
    quit_ = Button("BitBtn4", QStringLiteral("退出(&C)"), this);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(quit_);
    outer->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &ImportWizard::goBack);
    connect(next_, &QPushButton::clicked, this, &ImportWizard::goNext);
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it switches the states of buttons created just above.
    showPage(0);
}

ImportWizard::~ImportWizard() = default;

QWidget* ImportWizard::buildChoicePage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(PageTitle(page), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("1、请选择导入类别："), page), 1, 0);
    grid->addWidget(kindBox_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("2、请选择文件："), page), 2, 0);
    fileEdit_ = new QLineEdit(page);
    fileEdit_->setObjectName(QStringLiteral("Edit1"));
    fileEdit_->setReadOnly(true);
    grid->addWidget(fileEdit_, 2, 1);
    QPushButton* choose = Button("SpeedButton1", QStringLiteral("选择文件"), page);
    grid->addWidget(choose, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("3、请选择工作表："), page), 3, 0);
    sheetBox_ = new QComboBox(page);
    sheetBox_->setObjectName(QStringLiteral("Box_Sheet"));
    grid->addWidget(sheetBox_, 3, 1);
    // The link target is only a marker: showTemplate() ignores it and works out the path from the
    // chosen kind at the time of the click.
    auto* templateLink = new QLabel(QStringLiteral("<a href=\"template\">查看导入模板</a>"), page);
    templateLink->setObjectName(QStringLiteral("Label5"));
    grid->addWidget(templateLink, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    connect(choose, &QPushButton::clicked, this, &ImportWizard::chooseFile);
    connect(templateLink, &QLabel::linkActivated, this, &ImportWizard::showTemplate);
    connect(kindBox_, &QComboBox::currentIndexChanged, this,
            [this] { setWindowTitle(ImportWindowCaption(kind())); });
    return page;
}

QWidget* ImportWizard::buildMappingPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle(page));
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("请选择系统和文件字段进行匹配："), page));
    auto* required = new QLabel(QStringLiteral("(带*号的为必选字段)"), page);
    required->setStyleSheet(QStringLiteral("color: red;"));
    head->addWidget(required);
    head->addStretch();
    layout->addLayout(head);
    mapping_ = new QTableWidget(0, 2, page);
    mapping_->setObjectName(QStringLiteral("ValueListEditor1"));
    mapping_->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    mapping_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    mapping_->verticalHeader()->hide();
    mapping_->setSelectionBehavior(QAbstractItemView::SelectRows);
    mapping_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Catches the clearing keys while the table itself has the focus; the heading boxes get the
    // same filter when their rows are built.
    mapping_->installEventFilter(this);
    layout->addWidget(mapping_, 1);
    return page;
}

QWidget* ImportWizard::buildResultPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle(page));
    progress_ = new QProgressBar(page);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->hide();
    layout->addWidget(progress_);
    // One menu serves both lists, so either export can be chosen over either list.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("导出成功信息(Txt)"), this, &ImportWizard::exportSuccesses);
    menu->addAction(QStringLiteral("导出错误信息(Txt)"), this, &ImportWizard::exportFailures);
    // Adds a caption and a list to the page in the order of the calls. The click position of a
    // scroll area is in viewport coordinates, hence the mapping from the viewport.
    auto list = [&](const char* name, const QString& label) {
        layout->addWidget(new QLabel(label, page));
        auto* l = new QListWidget(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QWidget::customContextMenuRequested, this,
                [l, menu](const QPoint& at) { menu->popup(l->viewport()->mapToGlobal(at)); });
        layout->addWidget(l, 1);
        return l;
    };
    successes_ = list("ListView3", QStringLiteral("以下成功导入的单据："));
    failures_ = list("ListView2", QStringLiteral("以下由于错误未成功导入的单据："));
    return page;
}

ImportKind ImportWizard::kind() const { return ImportKind(kindBox_->currentData().toInt()); }

int ImportWizard::page() const { return pages_->currentIndex(); }

// Sets the buttons by page alone and knows nothing of a running import, so runImport() disables
// the back button after the page is shown.
void ImportWizard::showPage(int page)
{
    pages_->setCurrentIndex(page);
    back_->setEnabled(page > 0);
    next_->setEnabled(page < 2);
}

void ImportWizard::chooseFile()
{
    // A set hook takes the place of the file dialog. An empty path, as after a cancelled dialog,
    // leaves the earlier file and sheet as they are.
    const QString path = chooseFileHook ? chooseFileHook()
                                        : ChooseOpenFile(this, QStringLiteral("选择文件"), QString(),
                                                         QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (!path.isEmpty())
        openFile(path);
}

void ImportWizard::openFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        MasterInfo(kFileMissing, this);
        return;
    }
    fileEdit_->setText(QDir::toNativeSeparators(path));
    // Cleared before opening, so that a file that fails to open does not keep the sheet names of
    // the one before; leaveChoicePage() then stops at the empty sheet choice.
    sheetBox_->clear();
    if (const Outcome opened = workbook_.open(path); !opened.isOk()) {
        MasterInfo(kFileError + opened.message(), this);
        return;
    }
    sheetBox_->addItems(workbook_.sheetNames());
}

void ImportWizard::showTemplate()
{
    const QString path = QDir(App().facts.appDir).filePath(ImportTemplatePath(kind()));
    if (!QFileInfo::exists(path))
        MasterInfo(QStringLiteral("导入模板不存在！"), this);
    else if (!openOnDesktop(QUrl::fromLocalFile(path)))
        // The template is there; nothing on this desktop opens it.
        MasterInfo(MainWindow::OpenFailedText(QDir::toNativeSeparators(path)), this);
}

// The one way out to the desktop for the site link, the template and the exported files. The
// result tells whether the address could be handed over.
bool ImportWizard::openOnDesktop(const QUrl& url)
{
    return openUrlHook ? openUrlHook(url) : QDesktopServices::openUrl(url);
}

void ImportWizard::goBack()
{
    if (page() > 0 && !running_)
        showPage(page() - 1);
}

void ImportWizard::goNext()
{
    if (running_)
        return;
    if (page() == 0) {
        if (leaveChoicePage())
            showPage(1);
        return;
    }
    if (page() == 1) {
        if (const QString missing = MissingRequiredFieldText(kind(), mapping()); !missing.isEmpty()) {
            MasterInfo(missing, this);
            return;
        }
        // Going back and importing again starts with empty lists, so they show the last run only.
        successes_->clear();
        failures_->clear();
        // Must come before runImport(), since showing page 2 enables the back button that the run
        // then disables.
        showPage(2);
        runImport();
    }
}

// Returns true only once sheet_ and the mapping rows are ready for the next page. Each failure
// shows its message and keeps the user on the choice page. The file is checked again because it
// may have gone since it was chosen.
bool ImportWizard::leaveChoicePage()
{
    const QString path = QDir::fromNativeSeparators(fileEdit_->text());
    if (path.isEmpty()) {
        MasterInfo(QStringLiteral("请选择您要导入的文件！"), this);
        return false;
    }
    if (!QFileInfo::exists(path)) {
        MasterInfo(kFileMissing, this);
        return false;
    }
    if (sheetBox_->currentText().isEmpty()) {
        MasterInfo(QStringLiteral("请选择您要导入的工作表！"), this);
        return false;
    }
    // The workbook opened by openFile() is used again as long as it is still open on this path.
    if (!workbook_.isOpen() || workbook_.path() != path) {
        if (const Outcome opened = workbook_.open(path); !opened.isOk()) {
            MasterInfo(kFileError + opened.message(), this);
            return false;
        }
    }
    // Read into a local first, so a failed read leaves the former sheet_ untouched.
    SheetData sheet;
    if (const Outcome read = workbook_.readSheet(sheetBox_->currentText(), sheet); !read.isOk()) {
        MasterInfo(kFileError + read.message(), this);
        return false;
    }
    sheet_ = std::move(sheet);
    // The mapping is built anew each time this page is left.
    const QVector<ImportField>& fields = ImportFields(kind());
    const QStringList proposed = ProposeImportMapping(kind(), sheet_.columnNames);
    mapping_->clearContents();
    mapping_->setRowCount(int(fields.size()));
    // Row n of the table stands for field n of ImportFields(); mapping() passes the choices on by
    // this position alone.
    for (int row = 0; row < fields.size(); ++row) {
        auto* caption = new QTableWidgetItem(fields[row].caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (fields[row].required())
            caption->setForeground(Qt::red);
        mapping_->setItem(row, 0, caption);
        auto* choice = new QComboBox(mapping_);
        // The empty entry at index 0 means no heading, and eventFilter() clears a choice by going
        // back to that index.
        choice->addItem(QString());
        choice->addItems(sheet_.columnNames);
        // A proposal that is missing or not among the headings leaves the box at the empty entry.
        choice->setCurrentText(proposed.value(row));
        choice->installEventFilter(this);
        mapping_->setCellWidget(row, 1, choice);
    }
    return true;
}

// Gives one entry per field in row order, empty where nothing is chosen: with three fields and
// only the second matched to "Name", the result is "", "Name", "".
QStringList ImportWizard::mapping() const
{
    QStringList chosen;
    for (int row = 0; row < mapping_->rowCount(); ++row) {
        auto* choice = qobject_cast<QComboBox*>(mapping_->cellWidget(row, 1));
        chosen << (choice ? choice->currentText() : QString());
    }
    return chosen;
}

// A heading that the sheet lacks, or a row without a box, leaves the mapping as it is.
void ImportWizard::setMapping(int row, const QString& heading)
{
    if (auto* choice = qobject_cast<QComboBox*>(mapping_->cellWidget(row, 1))) {
        const int at = choice->findText(heading);
        if (at >= 0)
            choice->setCurrentIndex(at);
    }
}

// Watches the table and its heading boxes. A box with the focus clears itself; on the table the
// box of the current row is cleared, if there is a current row. Returning true keeps the key from
// the widget, and other keys pass on as usual.
bool ImportWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace or "." clears the heading of the current row.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Period) {
            auto* choice = qobject_cast<QComboBox*>(watched);
            if (!choice && watched == mapping_ && mapping_->currentRow() >= 0)
                choice = qobject_cast<QComboBox*>(mapping_->cellWidget(mapping_->currentRow(), 1));
            if (choice) {
                choice->setCurrentIndex(0);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ImportWizard::runImport()
{
    running_ = true;
    back_->setEnabled(false);
    // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator for a sheet
    // without rows.
    progress_->setRange(0, std::max<int>(1, int(sheet_.rows.size())));
    progress_->setValue(0);
    progress_->show();
    // What the run needs, fixed now: the sheet, the mapping and the settings.
    const ImportKind kind = this->kind();
    // Shared so that the closures copy a pointer and not the rows; the copy also keeps the run
    // apart from later changes to sheet_.
    auto sheet = std::make_shared<SheetData>(sheet_);
    const QStringList mapping = this->mapping();
    ImportSettings settings;
    settings.database = App().database;
    settings.operatorName = App().session.operatorName;
    settings.operatorDepartment = App().session.operatorDept;
    settings.lower2Upper = App().settings.lower2Upper;
    settings.amtMinus = App().settings.amtMinus;
    settings.amountFormat = App().settings.amountFormat();
    // Filled by the work function and read by the completion function, so both have to hold the
    // same object.
    auto result = std::make_shared<ImportResult>();
    // Progress calls are queued and can arrive after the bar is gone; the guarded pointer is then
    // null and the update is dropped.
    QPointer<QProgressBar> bar(progress_);
    QPointer<ImportWizard> self(this);
    // Thins out the updates: 1000 rows give a step of 5, so only multiples of 5 reach the bar,
    // while below 400 rows the step is 1.
    const int step = std::max(1, int(sheet->rows.size()) / 200);
    RunTask(
        this, kSavingText,
        [=] {
            *result = RunImport(kind, *sheet, mapping, settings, [bar, step](int done) {
                // Widgets may be touched only on the GUI thread, so the value is queued to the
                // application object and set from there.
                if (done % step == 0)
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [bar, done] { if (bar) bar->setValue(done); }, Qt::QueuedConnection);
            });
        },
        [=] {
            ImportWizard& w = *self;
            w.successes_->addItems(result->successes);
            // The summary of skipped entries becomes one more line of the success list and so is
            // part of its export too.
            if (const QString skipped = result->skippedText(); !skipped.isEmpty())
                w.successes_->addItem(skipped);
            w.failures_->addItems(result->failures);
            w.progress_->setValue(0);
            w.progress_->hide();
            // Ends the block on paging and closing; showPage(2) then enables the back button
            // again. The signal comes last, when the lists are complete.
            w.running_ = false;
            w.showPage(2);
            emit w.importFinished();
        });
}

// Writes one line per list entry into the application folder and opens the file. An empty list
// creates no file, and a failed write shows its message and opens nothing.
void ImportWizard::exportLines(QListWidget* list, const QString& fileName)
{
    if (list->count() == 0)
        return;
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    const QString path = QDir(App().facts.appDir).filePath(fileName);
    if (const Outcome written = WriteImportResultFile(path, lines); !written.isOk()) {
        MasterInfo(written.message(), this);
        return;
    }
    openOnDesktop(QUrl::fromLocalFile(path));
}

void ImportWizard::exportSuccesses() { exportLines(successes_, QStringLiteral("InSuccessInfo.txt")); }

void ImportWizard::exportFailures() { exportLines(failures_, QStringLiteral("InErrorInfo.txt")); }

void ImportWizard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The quit button, Escape and closing the window all end up here, so this one test keeps the
// dialog open while an import runs.
void ImportWizard::reject()
{
    if (!running_)
        QDialog::reject();
}

// Each command opens a fresh wizard, modal over the main window. The numbers are ImportKind
// values, and 2 offers both receipt kinds. The handlers keep a reference to main, which must
// outlive them.
void RegisterImportCommands(MainWindow& main)
{
    const auto add = [&main](const char* command, int kind) {
        main.registerHandler(QString::fromLatin1(command), [&main, kind] {
            ImportWizard dialog(kind, &main);
            dialog.exec();
        });
    };
    add("B_B_Input_Goods", 0);
    add("B_B_CustomerInput", 1);
    add("B_Y_Input_Bill", 2);
}
