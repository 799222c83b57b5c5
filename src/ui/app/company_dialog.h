#pragma once
// The company (or private person) that issues the receipts: one stored row,
// shown and saved by this dialog. Mode 0 is the prompt at start-up
// while the stored name still contains "Veltrim"; mode 1 is the edit dialog of
// the application menu.

#include "core/common/outcome.h"
#include "core/db/row_set.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTextEdit;
class WaitWindow;

class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { StartUpPrompt = 0, Edit = 1 };

    // With mode 0 the opener passes no parent (the main window does not exist yet).
    explicit CompanyDialog(int mode, QWidget* parent = nullptr);

    int mode() const { return mode_; }
    // True once a save succeeded; the opener of mode 1 then reloads the main window.
    bool saved() const { return saved_; }
    // True once the company row has been read after the first show.
    bool isLoaded() const { return loaded_; }

    // Where the dialog's messages go; the information box "提示" unless replaced.
    void setInfoSink(std::function<void(const QString&)> sink) { info_ = std::move(sink); }

    // Ok when the company name may be saved, else refused with the text to show.
    static Outcome CheckCompanyName(const QString& name);

    // The text stored for the company profile: plain text while nothing is
    // formatted, otherwise the document as HTML.
    static QString ProfileText(const QTextEdit* memo);
    static void SetProfileText(QTextEdit* memo, const QString& stored);

public slots:
    // "保存(&S)".
    void save();

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void fill(const RowSet& rows);
    void saveFinished(const Outcome& result);
    void info(const QString& text);
    void focusName();

    int mode_;
    bool saved_ = false;
    bool loaded_ = false;
    bool loadStarted_ = false;
    bool hasRow_ = false;
    int rowKey_ = 0;
    std::function<void(const QString&)> info_;

    QLineEdit* nameEdit_;
    QLineEdit* linkmanEdit_;
    QLineEdit* phoneEdit_;
    QLineEdit* faxEdit_;
    QLineEdit* zipEdit_;
    QLineEdit* addressEdit_;
    QTextEdit* profileMemo_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
    WaitWindow* wait_;
};
