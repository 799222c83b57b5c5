/*
 * Builds a modal box of fixed size with a drawn badge, the product title, the version label,
 * contact lines and a web link. Texts that vary come from App(), the title and version from its
 * facts and the web address from its settings, so the application state must be filled before the
 * box is opened. The link does not open by itself: its click is routed to openWebSite(), which
 * copies the address as well. The badge is painted in code and scales with the size asked for.
 */
#include "ui/app/about_dialog.h"

#include "core/state/app_state.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The product's badge: a receipt on a blue tile.
QPixmap Badge(int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content. Without this the corners outside the rounded tile would
    // show leftovers.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(0x3C, 0x86, 0xD8));
    g.setColorAt(1, QColor(0x1E, 0x5A, 0xA8));
    QPainterPath tile;
    // Inset by one pixel on each side so the smoothed edge is not cut off. At size 64 the tile is
    // 62 by 62 with corners of about 10.7 pixels.
    tile.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    p.fillPath(tile, g);

    // All further shapes are placed on a grid of 16 by 16 units. At size 64 a unit is 4 pixels, so
    // the paper spans 16 to 48 across and 10 to 54 down.
    const qreal u = size / 16.0;
    QPainterPath paper;
    paper.moveTo(4 * u, 2.5 * u);
    paper.lineTo(12 * u, 2.5 * u);
    paper.lineTo(12 * u, 13.5 * u);
    // Draws the torn lower edge from right to left, one tooth of two units per turn. The first
    // turn goes to x 11 and 10, the last to x 5 and 4, which is the left edge, so closing the path
    // draws the straight left side.
    for (int i = 0; i < 4; ++i) {
        paper.lineTo((11 - 2 * i) * u, 12.7 * u);
        paper.lineTo((10 - 2 * i) * u, 13.5 * u);
    }
    paper.closeSubpath();
    p.fillPath(paper, Qt::white);
    // Pen widths are given in units too, so the strokes keep their proportion at other sizes: 2.8
    // pixels at size 64.
    p.setPen(QPen(QColor(0x1E, 0x5A, 0xA8), u * 0.7, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(5.5 * u, (5 + 2 * i) * u), QPointF(10.5 * u, (5 + 2 * i) * u));
    p.setPen(QPen(QColor(0xE0, 0x3C, 0x31), u * 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5 * u, 11 * u), QPointF(10.5 * u, 11 * u));
    return pm;
}

QLabel* Caption(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: #555555;"));
    return label;
}

QLabel* Value(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Lets the user mark and copy a contact value, which a plain label does not allow.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_About"));
    setWindowTitle(QStringLiteral("关于我们..."));
    // Names the complete set of flags, so the window gets a title and a close button and no
    // further title bar buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* badge = new QLabel(this);
    badge->setPixmap(Badge(64));
    badge->setFixedSize(64, 64);

    auto* title = new QLabel(App().facts.productTitle, this);
    title->setObjectName(QStringLiteral("LB_Title"));
    // This is a copy of the label's font, so the changes show only after setFont(). A title of 10
    // points becomes 13.5.
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(VersionLabel(), this);
    version->setObjectName(QStringLiteral("LB_Version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(version);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(badge, 0, Qt::AlignTop);
    top->addLayout(heading, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    const QString site = App().settings.webSite;
    auto* web = new QLabel(this);
    web->setObjectName(QStringLiteral("LB_WebSite"));
    // The address is escaped because it lands in markup, both as the target and as the visible
    // text. An "&" in it has to be written as "&amp;" there.
    web->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
    web->setTextFormat(Qt::RichText);
    web->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external links on, QLabel would open the address itself and not emit linkActivated, so
    // nothing would be copied.
    web->setOpenExternalLinks(false);
    web->setCursor(Qt::PointingHandCursor);
    web->setToolTip(QStringLiteral("单击复制网址并在浏览器中打开"));
    connect(web, &QLabel::linkActivated, this, &AboutDialog::openWebSite);

    auto* contact = new QGridLayout;
    contact->setHorizontalSpacing(8);
    contact->setVerticalSpacing(6);
    contact->addWidget(Caption("开发单位：", this), 0, 0);
    contact->addWidget(Value(QStringLiteral("Veltrim软件工作室"), this), 0, 1);
    contact->addWidget(Caption("联系地址：", this), 1, 0);
    contact->addWidget(Value(QStringLiteral("江南省临江市滨河区望川路168号 星桥大厦9楼"), this), 1, 1);
    contact->addWidget(Caption("客服电话：", this), 2, 0);
    contact->addWidget(Value(QStringLiteral("0577-5550 1688"), this), 2, 1);
    contact->addWidget(Caption("客服QQ：", this), 3, 0);
    contact->addWidget(Value(QStringLiteral("800055018"), this), 3, 1);
    contact->addWidget(Caption("官方网站：", this), 4, 0);
    contact->addWidget(web, 4, 1);
    contact->setColumnStretch(1, 1);

    auto* copyright = new QLabel(QStringLiteral("版权所有 © 2022 Veltrim软件工作室，保留所有权利。"), this);
    copyright->setStyleSheet(QStringLiteral("color: #777777;"));

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setMinimumSize(96, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(copyright, 1);
    bottom->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(contact);
    layout->addStretch(1);
    layout->addLayout(bottom);
    // Taken after the layout is complete, since the hint depends on its content. The larger value
    // counts in each direction: a hint of 430 by 320 gives 480 by 320.
    setFixedSize(sizeHint().expandedTo(QSize(480, 300)));
}

QString AboutDialog::VersionLabel()
{
    return App().facts.versionLabel();
}

void AboutDialog::openWebSite()
{
    // Read from the settings again rather than from the label, which holds the escaped markup.
    const QString site = App().settings.webSite;
    // Copied before the browser is asked, so the address is at hand even if none opens.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(site);
    QDesktopServices::openUrl(QUrl(site));
}
