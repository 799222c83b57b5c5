#pragma once
// The import dialog "导入产品资料" / "导入客户资料" / "导入收据资料": page 1
// chooses the kind, the workbook and its sheet; page 2 maps the system fields
// to the sheet's headings; page 3 runs the import in the background and lists
// the success and failure lines, which can be written to text files.

#include "core/import/import_fields.h"
#include "core/sheets/workbook_reader.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QUrl;
class MainWindow;

class ImportWizard : public QDialog {
    Q_OBJECT
public:
    // kind 0 goods, 1 customers, 2 receipts (also offering kind 3).
    explicit ImportWizard(int kind, QWidget* parent = nullptr);
    ~ImportWizard() override;

    ImportKind kind() const;
    int page() const;
    QComboBox* kindBox() const { return kindBox_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    QComboBox* sheetBox() const { return sheetBox_; }
    QTableWidget* mappingList() const { return mapping_; }
    QListWidget* successList() const { return successes_; }
    QListWidget* failureList() const { return failures_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    bool busy() const { return running_; }
    // The heading chosen for each field of the kind, in field order.
    QStringList mapping() const;
    // Chooses a heading for the field row (the drop-down's entries only).
    void setMapping(int row, const QString& heading);

    // The file dialog's answer (tests answer here); empty when cancelled.
    std::function<QString()> chooseFileHook;
    // Opens a file with the desktop (tests record it here); false when nothing opened it.
    std::function<bool(const QUrl&)> openUrlHook;

public slots:
    void chooseFile();
    // Opens a workbook as "选择文件" does with the chosen name.
    void openFile(const QString& path);
    void goBack();
    void goNext();
    void showTemplate();
    void exportSuccesses();
    void exportFailures();

signals:
    void importFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QWidget* buildChoicePage();
    QWidget* buildMappingPage();
    QWidget* buildResultPage();
    void showPage(int page);
    bool leaveChoicePage();
    void runImport();
    void exportLines(QListWidget* list, const QString& fileName);
    bool openOnDesktop(const QUrl& url);

    QStackedWidget* pages_;
    QComboBox* kindBox_;
    QLineEdit* fileEdit_;
    QComboBox* sheetBox_;
    QTableWidget* mapping_;
    QListWidget* successes_;
    QListWidget* failures_;
    QProgressBar* progress_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* quit_;
    Workbook workbook_;
    SheetData sheet_;
    bool running_ = false;
};

// Registers 导入产品, 导入客户 and 批量导入收据 with the main window.
void RegisterImportCommands(MainWindow& main);
