/*
 * Checks for a newer build, downloads the updater and shows the change history. On first show the
 * update dialog runs a check, whose result fill puts on screen; the action button then downloads
 * or checks again. Downloads run in the background and post progress and completion to the
 * user-interface thread. They share a cancel flag with the dialog, which may be gone before they
 * end. App().noUpdatePending is false from the start of a download until it fails or is cancelled,
 * and it decides whether the window may be closed.
 */
#include "ui/admin/online_update_windows.h"

#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/master/master_prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString kCheckingText = QStringLiteral("正在检测新版本，请稍候......");

// Both ends are clamped to the last valid position, so a range past the text is cut. For "abc"
// characterCount() is 4 and the last position 3: start 2 with length 5 formats just the "c". A
// negative start, as indexOf gives when nothing is found, does nothing.
void Format(QTextDocument* doc, int start, int length, const QTextCharFormat& format)
{
    if (start < 0 || length <= 0)
        return;
    QTextCursor c(doc);
    c.setPosition(std::min(start, doc->characterCount() - 1));
    c.setPosition(std::min(start + length, doc->characterCount() - 1), QTextCursor::KeepAnchor);
    // Merging changes just the properties set in format, so a link inside bold text stays bold.
    c.mergeCharFormat(format);
}

// Web addresses become links the browser widget reports when clicked.
void MarkLinks(QTextDocument* doc)
{
    static const QRegularExpression url(QStringLiteral("(https?://|www\\.)[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+"));
    const QString text = doc->toPlainText();
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QTextCharFormat link;
        link.setAnchor(true);
        QString href = m.captured();
        if (href.startsWith(QLatin1String("www.")))
            href.prepend(QStringLiteral("http://"));
        link.setAnchorHref(href);
        link.setForeground(Qt::blue);
        link.setFontUnderline(true);
        // Offsets come from the text taken before the loop. They stay right because formatting
        // changes no characters.
        Format(doc, int(m.capturedStart()), int(m.capturedLength()), link);
    }
}

QTextBrowser* Browser(const char* name, QWidget* parent)
{
    auto* b = new QTextBrowser(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setReadOnly(true);
    // Keeps the browser from loading a clicked address into itself; anchorClicked is still emitted
    // and the windows act on it.
    b->setOpenLinks(false);
    return b;
}

QLabel* Label(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

bool OpenOnDesktop(const std::function<bool(const QUrl&)>& hook, const QUrl& url)
{
    return hook ? hook(url) : QDesktopServices::openUrl(url);
}

} // namespace

void EmphasiseUpdateContent(QTextBrowser* browser)
{
    QTextDocument* doc = browser->document();
    const QString all = doc->toPlainText();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QString& line : all.split(u'\n')) {
        // Counts characters from the start of the line; zero leaves the line as it is.
        int length = 0;
        if (line == u"增加：" || line == u"优化：" || line == u"修正：")
            length = 3;
        else if (line == u"未知")
            length = 2;
        else if (line.contains(QStringLiteral("正式版发布！")))
            length = 14;
        if (length > 0 && !line.isEmpty())
            Format(doc, int(all.indexOf(line)), length, bold);
    }
    MarkLinks(doc);
    browser->moveCursor(QTextCursor::Start);
}

void ColourUpdateLog(QTextBrowser* browser)
{
    QTextDocument* doc = browser->document();
    const QString all = doc->toPlainText();
    QTextCharFormat green;
    green.setForeground(QColor(0x00, 0x80, 0x00));
    // Applied first, so a red or maroon heading inside this range replaces the green. In a log
    // shorter than the start position both ends are clamped to the same place and nothing is
    // coloured.
    Format(doc, 171, 83, green);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setFontWeight(QFont::Bold);
    QTextCharFormat maroon;
    maroon.setForeground(QColor(0x80, 0x00, 0x00));
    maroon.setFontWeight(QFont::Bold);
    for (const QString& line : all.split(u'\n')) {
        if (line.isEmpty())
            continue;
        // Tested first, so a line containing both texts becomes red rather than maroon.
        if (line.contains(QStringLiteral("升级内容：")))
            Format(doc, int(all.indexOf(line)), 13, red);
        else if (line.contains(QStringLiteral("正式版发布！")))
            Format(doc, int(all.indexOf(line)), 14, maroon);
    }
    MarkLinks(doc);
    browser->setFocus();
    browser->moveCursor(QTextCursor::Start);
}

// Update window ------------------------------------------------------------------

OnlineUpdateDialog::OnlineUpdateDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_PC_UpdateVer"));
    setWindowTitle(QStringLiteral("在线升级"));
    resize(620, 460);
    // No download has started yet, so closeEvent and keyPressEvent let the window go unless a
    // check is running.
    App().noUpdatePending = true;
    auto* outer = new QVBoxLayout(this);
    site_ = Label("LB_OfficialURL", this);
    site_->setToolTip(QStringLiteral("点击打开官方网站"));
    // Escaped in the attribute and in the visible text, so characters such as & or a quote cannot
    // break the markup.
    site_->setText("<a href=\"" + App().settings.webSite.toHtmlEscaped() + "\">" + App().settings.webSite.toHtmlEscaped() + "</a>");
    connect(site_, &QLabel::linkActivated, this, [this](const QString& link) { openUrl(QUrl(link)); });
    outer->addWidget(site_);
    newVersion_ = Label("LB_NewVer", this);
    oldVersion_ = Label("LB_OldVer", this);
    title_ = Label("LB_Title", this);
    outer->addWidget(newVersion_);
    outer->addWidget(oldVersion_);
    outer->addWidget(title_);
    content_ = Browser("LB_Content", this);
    connect(content_, &QTextBrowser::anchorClicked, this, &OnlineUpdateDialog::openUrl);
    outer->addWidget(content_, 1);
    message_ = Label("LB_Msg", this);
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    outer->addWidget(message_);
    progressText_ = Label("LB_Progress", this);
    progressText_->hide();
    outer->addWidget(progressText_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("PB_Progress"));
    progress_->setRange(0, 100);
    progress_->hide();
    outer->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    action_ = new QPushButton(QStringLiteral("立即检测(&U)"), this);
    action_->setObjectName(QStringLiteral("BitBtn1"));
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel_->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(action_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
    connect(action_, &QPushButton::clicked, this, &OnlineUpdateDialog::actionPressed);
    connect(cancel_, &QPushButton::clicked, this, &OnlineUpdateDialog::cancel);
    // Read when a check or download is decided on, so a caller may still replace it before showing
    // the window.
    programDir = QCoreApplication::applicationDirPath();
}

OnlineUpdateDialog::~OnlineUpdateDialog()
{
    // The flag is null until a download has started. The background task holds its own reference,
    // so it can read the flag after the dialog is gone.
    if (cancelled_)
        cancelled_->store(true);
}

QLabel* OnlineUpdateDialog::label(const QString& objectName) const { return findChild<QLabel*>(objectName); }

void OnlineUpdateDialog::openUrl(const QUrl& url) { OpenOnDesktop(openUrlHook, url); }

void OnlineUpdateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the window was minimised, and must not start
    // another check.
    if (!shownOnce_) {
        shownOnce_ = true;
        check();
    }
}

void OnlineUpdateDialog::check()
{
    if (UpdatedByPackageManager(programDir)) {
        message_->setText(kUpdatedByPackageManager);
        action_->setEnabled(false);
        // Emitted here as well, so that listeners hear of the end although nothing was requested.
        emit checked();
        return;
    }
    // Makes busy() true and blocks closing and Escape until the result has arrived.
    checking_ = true;
    const QUrl url(App().settings.versionInfoUrl);
    const int current = App().facts.updateVersionNo;
    const QByteArray key = releaseKey;
    const ErrorLog log = App().database.errorLog(); // copied here: the task must not read the state
    auto result = std::make_shared<VersionDescription>();
    QPointer<OnlineUpdateDialog> self(this);
    RunTask(
        this, kCheckingText, [=] { *result = CheckVersion(url, current, key, log); },
        [=] {
            self->checking_ = false;
            self->fill(*result);
            emit self->checked();
        });
}

void OnlineUpdateDialog::fill(const VersionDescription& d)
{
    description_ = d;
    const ProgramFacts& app = App().facts;
    const QString v = app.versionText();
    // An undetermined result carries no usable title or content, so the installed build and "未知"
    // stand in for them below.
    const bool known = d.result != VersionCheck::Undetermined;
    newVersion_->setText(known ? QStringLiteral("最新版本：V") + v + "(Build" + d.title + ")"
                               : QStringLiteral("最新版本：未知"));
    oldVersion_->setText(QStringLiteral("当前版本：V") + v + "(Build" + QString::number(app.buildNo) + ")");
    title_->setText((known ? d.title : QString::number(app.buildNo)) + QStringLiteral("升级内容："));
    content_->setPlainText(known ? d.content : QStringLiteral("未知"));
    EmphasiseUpdateContent(content_);
    switch (d.result) {
    case VersionCheck::Current: message_->setText(QStringLiteral("    当前已经是最新版本！")); break;
    case VersionCheck::Newer: message_->setText(QStringLiteral("    发现新版本，请您及时升级......")); break;
    case VersionCheck::Undetermined: message_->setText(QStringLiteral("    网络错误或更新文件不存在！")); break;
    }
    action_->setText(known ? QStringLiteral("立即升级(&U)") : QStringLiteral("立即检测(&U)"));
    // Stays enabled after a failed check, so that the button, labelled for checking again, can
    // repeat it.
    action_->setEnabled(d.result != VersionCheck::Current);
}

void OnlineUpdateDialog::actionPressed()
{
    if (busy())
        return;
    // Just a known newer build leads to a download; otherwise the press repeats the check.
    if (description_.result == VersionCheck::Newer && !UpdatedByPackageManager(programDir))
        download();
    else
        check();
}

void OnlineUpdateDialog::download()
{
    downloading_ = true;
    // From here closeEvent and Escape are refused. The value remains false after a successful
    // download, while failure and cancelling set it back to true.
    App().noUpdatePending = false;
    // Each download gets a fresh flag, so one cancelled earlier keeps its own flag set and cannot
    // be revived by a new start.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    progressText_->clear();
    progressText_->show();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->show();
    action_->setEnabled(false);
    action_->setText(QStringLiteral("正在下载(&U)"));
    const QUrl url(App().settings.updaterUrl);
    const QString target = App().facts.updaterPath;
    const VersionDescription description = description_;
    const int current = App().facts.updateVersionNo;
    const QByteArray key = releaseKey;
    const auto cancelled = cancelled_;
    QPointer<OnlineUpdateDialog> self(this);
    QElapsedTimer started;
    started.start();
    RunInBackground([=] {
        const Outcome outcome = DownloadUpdater(
            url, description, current, key, target,
            [=](qint64 received, qint64 total) {
                // Progress reaches the window in order, without holding the download up.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [=] {
                        // Reports already queued may arrive after the dialog is gone or the
                        // download has ended or been cancelled; they are dropped.
                        if (!self || !self->downloading_)
                            return;
                        // At least one millisecond, since the speed below divides by it.
                        const qint64 ms = std::max<qint64>(1, started.elapsed());
                        // An unknown or zero total becomes 1, because a range of 0 to 0 would turn
                        // the bar into a busy indicator.
                        self->progress_->setMaximum(int(std::max<qint64>(total, 1)));
                        self->progress_->setValue(int(std::min(received, std::max<qint64>(total, received))));
                        // With 2097152 of 4194304 bytes after 4000 ms this gives 2048 * 1000 /
                        // 4000 = 512, shown as "512K/s[2048K/4096K]".
                        self->progressText_->setText(QString::number(received / 1024 * 1000 / ms) + "K/s["
                                                     + QString::number(received / 1024) + "K/"
                                                     + QString::number(std::max<qint64>(total, 0) / 1024) + "K]");
                    },
                    Qt::QueuedConnection);
            },
            *cancelled);
        // Posted to the application object instead of the dialog, so it still runs, and can remove
        // the file, when the dialog no longer exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=] {
                if (!self || cancelled->load()) {
                    // Cancelled or gone: no updater may wait for the exit.
                    QFile::remove(target);
                    return;
                }
                OnlineUpdateDialog& w = *self;
                // Cleared before downloadFinished is emitted, so listeners find busy() false.
                w.downloading_ = false;
                w.progressText_->hide();
                w.progress_->hide();
                w.action_->setEnabled(true);
                w.action_->setText(QStringLiteral("开始升级(&U)"));
                emit w.downloadFinished();
                if (!outcome.isOk()) {
                    // The window may be closed again. description_ still says a newer build
                    // exists, so pressing the button starts another download.
                    App().noUpdatePending = true;
                    MasterInfo(outcome.message(), &w);
                    return;
                }
                // Ends the dialog before the program is asked to close; noUpdatePending is left
                // false for the shutdown.
                w.accept();
                if (w.endProgramHook)
                    w.endProgramHook();
                else if (QWidget* main = w.parentWidget())
                    main->close();
            },
            Qt::QueuedConnection);
    });
}

void OnlineUpdateDialog::cancel()
{
    App().noUpdatePending = true;
    // The task sees the flag through its shared reference, and its completion step then removes
    // the target file.
    if (cancelled_)
        cancelled_->store(true);
    // Makes progress reports that are still queued fall through without touching the widgets.
    downloading_ = false;
    reject();
}

void OnlineUpdateDialog::closeEvent(QCloseEvent* event)
{
    // While a download may run, only "取消" ends the window.
    if (!App().noUpdatePending || checking_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OnlineUpdateDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject(), which does not pass through closeEvent, so the same
    // condition is needed here.
    if (event->key() == Qt::Key_Escape && (!App().noUpdatePending || checking_))
        return;
    QDialog::keyPressEvent(event);
}

// Upgrade log window -------------------------------------------------------------

UpdateLogWindow::UpdateLogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_UpdateLog"));
    setWindowTitle(QStringLiteral("升级日志"));
    setMinimumSize(835, 500);
    auto* layout = new QVBoxLayout(this);
    text_ = Browser("RichEdit1", this);
    layout->addWidget(text_);
    connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenOnDesktop(openUrlHook, url); });
    QFile file(App().facts.appDir + "/TP_updatelog" + App().facts.versionText() + ".txt");
    // When the log cannot be opened the window simply stays empty.
    if (file.open(QIODevice::ReadOnly))
        text_->setPlainText(QString::fromUtf8(file.readAll()));
}

void UpdateLogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done once, since repeating it on a later show would throw the reader back to the start of
    // the text.
    if (!coloured_) {
        coloured_ = true;
        ColourUpdateLog(text_);
    }
}

void UpdateLogWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike a dialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegisterOnlineUpdate(MainWindow& main)
{
    main.registerHandler(QStringLiteral("B_M_Update"), [&main] {
        // Lives on the stack for as long as exec() runs; its destructor then sets the cancel flag
        // if a download was started.
        OnlineUpdateDialog window(&main);
        window.exec();
    });
    main.registerDocument(QStringLiteral("升级日志"), [] { return new UpdateLogWindow; });
}
