/*
 * Shows the stored company row in a form and writes it back, with both database calls run as tasks
 * off the user-interface thread. The first show starts load, whose end calls fill; fill also
 * remembers whether a row exists and its key, which save later passes on to choose the row. A save
 * checks the name, copies the fields, runs the task and ends in saveFinished, which closes the
 * dialog on success and otherwise leaves it open with the message. Messages pass through one
 * replaceable function, so the dialog can run without boxes.
 */
#include "ui/app/company_dialog.h"

#include "core/admin/company_info.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/common/wait_window.h"
#include "ui/common/ui_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A company name with this word anywhere in it, in this spelling of capitals, is refused.
const char* const kNameMarker = "Veltrim";

QLabel* Caption(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Only builds the form; nothing is read from the database before the dialog is shown. The mode
// decides the title, the close box and the text of the second button here, and the success message
// later.
CompanyDialog::CompanyDialog(int mode, QWidget* parent)
    : QDialog(parent)
    , mode_(mode)
{
    setObjectName(QStringLiteral("TFrm_Clt_UserInfo"));
    setModal(true);
    if (mode_ == StartUpPrompt) {
        setWindowTitle(QStringLiteral("请填写您的公司或个人信息"));
        // The prompt has a title but no system menu, hence no close box.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    } else {
        setWindowTitle(QStringLiteral("公司信息"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

    nameEdit_ = Field("Edit3", this);
    linkmanEdit_ = Field("Edit1", this);
    phoneEdit_ = Field("Edit2", this);
    faxEdit_ = Field("Edit4", this);
    zipEdit_ = Field("Edit5", this);
    addressEdit_ = Field("Edit6", this);
    profileMemo_ = new QTextEdit(this);
    profileMemo_->setObjectName(QStringLiteral("Memo1"));
    // Formatted text can be typed or pasted, which is why ProfileText has to tell plain from
    // formatted content.
    profileMemo_->setAcceptRichText(true);
    // Tab leaves the memo for the save button instead of inserting a tab character.
    profileMemo_->setTabChangesFocus(true);

    saveButton_ = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("BitBtn2"));
    closeButton_ = new QPushButton(
        mode_ == StartUpPrompt ? QStringLiteral("下次再说(&C)") : QStringLiteral("退出(&C)"), this);
    closeButton_->setObjectName(QStringLiteral("BitBtn1"));
    // Without this, Enter in a field could press a button, as QDialog makes its push buttons
    // auto-default.
    for (QPushButton* b : {saveButton_, closeButton_}) {
        b->setAutoDefault(false);
        b->setMinimumSize(96, 30);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(Caption("公司名称：", this), 0, 0);
    grid->addWidget(nameEdit_, 0, 1, 1, 3);
    grid->addWidget(Caption("联系人：", this), 1, 0);
    grid->addWidget(linkmanEdit_, 1, 1);
    grid->addWidget(Caption("联系电话：", this), 1, 2);
    grid->addWidget(phoneEdit_, 1, 3);
    grid->addWidget(Caption("传真：", this), 2, 0);
    grid->addWidget(faxEdit_, 2, 1);
    grid->addWidget(Caption("邮编：", this), 2, 2);
    grid->addWidget(zipEdit_, 2, 3);
    grid->addWidget(Caption("地址：", this), 3, 0);
    grid->addWidget(addressEdit_, 3, 1, 1, 3);
    QLabel* memoCaption = Caption("公司简介：", this);
    memoCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(memoCaption, 4, 0);
    grid->addWidget(profileMemo_, 4, 1, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    // The order of Enter and Tab: 公司名称, 联系人, 联系电话, 传真, 邮编, 地址, 公司简介.
    const QList<QWidget*> order = {nameEdit_,    linkmanEdit_, phoneEdit_,  faxEdit_,    zipEdit_,
                                   addressEdit_, profileMemo_, saveButton_, closeButton_};
    // Chains neighbours in pairs: nine widgets need eight calls, and the bound i + 1 keeps the
    // last pair inside the list.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The memo is left out on purpose: Enter must go on making new lines there.
    for (QLineEdit* e : {nameEdit_, linkmanEdit_, phoneEdit_, faxEdit_, zipEdit_, addressEdit_})
        e->installEventFilter(this);

    // A dialog that works in the background has a wait window of its own.
    wait_ = new WaitWindow(this);

    // The default sink; setInfoSink can replace it at any time after construction.
    info_ = [this](const QString& text) { ShowInfo(text, this); };
    connect(saveButton_, &QPushButton::clicked, this, &CompanyDialog::save);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// Blanks are trimmed for the test only: "   " is refused, but " A " passes and is saved with its
// blanks.
Outcome CompanyDialog::CheckCompanyName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return Outcome::refused(QStringLiteral("公司名称不能为空，请重新输入！"));
    if (name.contains(QLatin1String(kNameMarker)))
        return Outcome::refused(QStringLiteral("请正确填写您的公司或个人信息！"));
    return Outcome::ok();
}

// Finds out whether anything is formatted by comparison: the same plain text is put into a fresh
// document, and if both give the same HTML, no formatting was added. "abc" typed plainly is stored
// as "abc"; with the b in bold the two differ and the whole HTML is stored.
QString CompanyDialog::ProfileText(const QTextEdit* memo)
{
    const QString plain = memo->toPlainText();
    QTextDocument unformatted;
    // The HTML names the default font, so without the same font here even unformatted text would
    // differ and be stored as HTML.
    unformatted.setDefaultFont(memo->document()->defaultFont());
    unformatted.setPlainText(plain);
    const QString html = memo->toHtml();
    return html == unformatted.toHtml() ? plain : html;
}

// The reverse of ProfileText. No flag is stored with the text, so its kind is guessed from its
// look; plain text that resembles markup is therefore read as HTML.
void CompanyDialog::SetProfileText(QTextEdit* memo, const QString& stored)
{
    if (Qt::mightBeRichText(stored))
        memo->setHtml(stored);
    else
        memo->setPlainText(stored);
}

// The flag is set before the load starts and never cleared, so hiding and showing the dialog again
// does not overwrite what was typed.
void CompanyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!loadStarted_) {
        loadStarted_ = true;
        load();
    }
}

// The row set is shared by both steps: the task fills it, the final step reads it, and it outlives
// the dialog if need be. The guarded pointer turns null when the dialog is destroyed, and the
// result is then dropped.
void CompanyDialog::load()
{
    auto rows = std::make_shared<RowSet>();
    QPointer<CompanyDialog> self(this);
    RunTask(
        this, kLoadingText,
        [rows] { LoadCompanyInfo(App().database, *rows); },
        [self, rows] {
            if (self)
                self->fill(*rows);
        });
}

// Only the first row is used. With no row the fields become empty and hasRow_ stays false, which
// makes save pass no key.
void CompanyDialog::fill(const RowSet& rows)
{
    hasRow_ = rows.isOpen() && rows.rowCount() > 0;
    rowKey_ = hasRow_ ? rows.integer(0, QStringLiteral("userinfoid")) : 0;
    auto text = [&](const char* column) { return hasRow_ ? rows.text(0, QLatin1String(column)) : QString(); };
    nameEdit_->setText(text("username"));
    linkmanEdit_->setText(text("linkman"));
    phoneEdit_->setText(text("phone"));
    faxEdit_->setText(text("fax"));
    zipEdit_->setText(text("zip"));
    addressEdit_->setText(text("adr"));
    SetProfileText(profileMemo_, text("remark"));
    // Set before the signal, so that a receiver of loadFinished already finds isLoaded() true.
    loaded_ = true;
    focusName();
    emit loadFinished();
}

void CompanyDialog::save()
{
    if (const Outcome checked = CheckCompanyName(nameEdit_->text()); !checked.isOk()) {
        info(checked.message());
        nameEdit_->setFocus();
        return;
    }

    // Every value is taken here, on the user-interface thread.
    const CompanyInfo info{.name = nameEdit_->text(),
                           .linkman = linkmanEdit_->text(),
                           .phone = phoneEdit_->text(),
                           .fax = faxEdit_->text(),
                           .zip = zipEdit_->text(),
                           .address = addressEdit_->text(),
                           .profile = ProfileText(profileMemo_)};
    // An absent row is told by the empty optional, not by the key 0 that rowKey_ holds in that
    // case.
    const std::optional<int> key = hasRow_ ? std::optional(rowKey_) : std::nullopt;

    auto result = std::make_shared<Outcome>();
    QPointer<CompanyDialog> self(this);
    // The task works on copies of info and key and touches no widget; it reports through the
    // shared outcome, which is read only after it has ended.
    RunTask(
        this, kSavingText,
        [=] { *result = SaveCompanyInfo(App().database, info, key); },
        [self, result] {
            if (self)
                self->saveFinished(*result);
        });
}

// After a failure the fields keep their content, so the operator can try again. The start-up
// prompt closes without a success message.
void CompanyDialog::saveFinished(const Outcome& result)
{
    if (!result.isOk()) {
        info(result.message());
        focusName();
        return;
    }
    if (mode_ == Edit)
        info(QStringLiteral("保存成功！"));
    // Must precede accept(), whose signals may lead a receiver to ask saved().
    saved_ = true;
    accept();
}

void CompanyDialog::focusName()
{
    // The wait window may have taken the activation; the operator goes on here.
    activateWindow();
    nameEdit_->setFocus();
    // Puts the cursor behind the text without selecting it, so that typing adds to the name
    // instead of replacing it.
    nameEdit_->end(false);
}

// An empty function as sink silences the dialog.
void CompanyDialog::info(const QString& text)
{
    if (info_)
        info_(text);
}

// Enter works like Tab in the line edits: in zipEdit_, at index 4, it moves to addressEdit_ at
// index 5, and from there to the memo. Returning true keeps the key from the field and the dialog.
// With Ctrl or Alt held, the key takes its normal way.
bool CompanyDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QList<QWidget*> order = {nameEdit_, linkmanEdit_, phoneEdit_, faxEdit_,
                                           zipEdit_,  addressEdit_, profileMemo_};
            const int i = int(order.indexOf(static_cast<QWidget*>(watched)));
            if (i >= 0 && i + 1 < order.size()) {
                event->accept();
                order[i + 1]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

