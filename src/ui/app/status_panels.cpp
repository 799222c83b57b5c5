/*
 * Builds a row of five labels and fills it from a list of five texts. StatusPanelTexts composes
 * the list, setTexts shows it and text reads back what was set, all three using the same panel
 * index 0 to 4. Panels 1 and 4 are drawn as links, whose activation is passed on as the widget's
 * two signals.
 */
#include "ui/app/status_panels.h"

#include "core/admin/lunar_date.h"

#include <QHBoxLayout>
#include <QLabel>

QStringList StatusPanelTexts(const QDate& today, const QString& appDir, const QString& operatorName,
                             const QString& rightsClass, const QString& webSite)
{
    return {QStringLiteral("就绪"), QStringLiteral("安装目录：") + appDir, TodayPanelText(today),
            operatorName + "[" + rightsClass + "]", QStringLiteral("官方网站：") + webSite};
}

StatusPanels::StatusPanels(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    // Widths in tenths of the window: 0.1, 0.2, 0.3, 0.2, 0.2.
    const int stretch[5] = {1, 2, 3, 2, 2};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setMinimumWidth(10);
        // Ignored makes the layout disregard the text's width, so a long folder path is cut off
        // instead of widening the window; the stretch factors share out the space.
        panels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(panels_[i], stretch[i]);
    }
    panels_[1]->setCursor(Qt::PointingHandCursor);
    panels_[4]->setCursor(Qt::PointingHandCursor);
    connect(panels_[1], &QLabel::linkActivated, this, &StatusPanels::installFolderClicked);
    connect(panels_[4], &QLabel::linkActivated, this, &StatusPanels::webSiteClicked);
    setTexts({QStringLiteral("就绪"), QString(), QString(), QString(), QString()});
}

void StatusPanels::setTexts(const QStringList& texts)
{
    for (int i = 0; i < 5; ++i) {
        // value(i) is empty past the end of the list, so a short list blanks the remaining panels.
        const QString t = texts.value(i);
        panels_[i]->setToolTip(t);
        if (i == 1 || i == 4) {
            const QString style = i == 4 ? QStringLiteral("text-decoration: underline;") : QStringLiteral("text-decoration: none;");
            panels_[i]->setText(QStringLiteral("<a href=\"#\" style=\"color: palette(window-text); %1\">%2</a>")
                                    .arg(style, t.toHtmlEscaped()));
        } else {
            panels_[i]->setText(t);
        }
        // Kept separately because QLabel::text() of panels 1 and 4 would return the anchor markup.
        panels_[i]->setProperty("plainText", t);
    }
}

QString StatusPanels::text(int panel) const
{
    return panels_[panel]->property("plainText").toString();
}
