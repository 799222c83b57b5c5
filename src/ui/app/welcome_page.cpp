/*
 * Shows the local navigation page in a text browser and turns clicks on its links into command
 * requests. The constructor puts a busy bar above the browser and sends the file check to a
 * background thread, whose answer comes back to showPage on the user-interface thread. From then
 * on openLink looks a clicked address up in the link table and emits commandRequested when it
 * finds a caption.
 */
#include "ui/app/welcome_page.h"

#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/main_client_size.h"

#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QTextBrowser>
#include <QVBoxLayout>

WelcomePage::WelcomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrm_XT_Welcome"));
    setWindowTitle(QStringLiteral("导航窗口"));
    setMinimumSize(835, 500);
    // Width and height are held to the minimum separately: a document area of 1200 by 400 gives a
    // window of 1200 by 500.
    if (const QSize client = MainClientSize(); client.width() > 0 && client.height() > 0)
        resize(qMax(835, client.width()), qMax(500, client.height()));
    else
        resize(835, 500);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    // The browser still emits anchorClicked with this off but does not load the target, so a click
    // cannot replace the page.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    connect(browser_, &QTextBrowser::anchorClicked, this, &WelcomePage::openLink);

    indicator_ = new QProgressBar(this);
    indicator_->setObjectName(QStringLiteral("ActivityIndicator"));
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    indicator_->setMaximumHeight(4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(indicator_);
    layout->addWidget(browser_, 1);

    // The page is looked for off the user-interface thread; it is shown on it.
    const QString path = PagePath();
    // The page may be destroyed while the file is being looked for; the pointer then turns null,
    // and it is tested on the user-interface thread, just before showPage is called.
    QPointer<WelcomePage> self(this);
    RunInBackground([self, path] {
        const QString found = QFileInfo(path).isFile() ? path : QString();
        RunOnUiThread([&] {
            if (self)
                self->showPage(found);
        });
    });
}

const QVector<WelcomePage::LinkCommand>& WelcomePage::LinkCommands()
{
    static const QVector<LinkCommand> links = {
        {QStringLiteral("ShowForm_KHML"), QStringLiteral("客户目录")},
        {QStringLiteral("ShowForm_CPML"), QStringLiteral("产品目录")},
        {QStringLiteral("ShowForm_PLDRKSJ"), QStringLiteral("批量导入收据")},
        {QStringLiteral("ShowForm_DJCX"), QStringLiteral("单据查询")},
        {QStringLiteral("ShowForm_YMXKD"), QStringLiteral("有明细收据开单")},
        {QStringLiteral("ShowForm_WMXKD"), QStringLiteral("无明细收据开单")},
        {QStringLiteral("ShowForm_HZTJ"), QStringLiteral("单据汇总统计")},
        {QStringLiteral("ShowForm_MXTJ"), QStringLiteral("单据明细统计")},
        {QStringLiteral("ShowForm_XTSZ"), QStringLiteral("系统设置")},
        {QStringLiteral("ShowForm_WDSZ"), QStringLiteral("我的设置")},
        {QStringLiteral("ShowForm_DYPZ"), QStringLiteral("打印配置")},
    };
    return links;
}

QString WelcomePage::CommandForLink(const QUrl& url)
{
    // The file-name part of the address, whatever scheme or folder precedes it.
    QString name = url.path();
    // Without a separator both searches give -1 and the whole name is kept. In
    // "/Navigator/ShowForm_KHML" the last slash is at 10, so the name starts at 11.
    name = name.mid(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    for (const LinkCommand& link : LinkCommands())
        if (link.target == name)
            return link.caption;
    return {};
}

QString WelcomePage::PagePath()
{
    return App().facts.appDir + QStringLiteral("/Navigator/index.html");
}

void WelcomePage::openLink(const QUrl& url)
{
    const QString caption = CommandForLink(url);
    if (!caption.isEmpty())
        emit commandRequested(caption);
}

void WelcomePage::showPage(const QString& path)
{
    if (path.isEmpty()) {
        browser_->clear();
    } else {
        browser_->setSearchPaths({QFileInfo(path).absolutePath()});
        browser_->setSource(QUrl::fromLocalFile(path));
    }
    // A missing page gets here too, so pageLoaded is emitted either way; loaded_ is set first, so
    // a slot that asks isLoaded gets true.
    indicator_->hide();
    loaded_ = true;
    emit pageLoaded();
}
