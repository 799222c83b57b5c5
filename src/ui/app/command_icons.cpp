/*
 * Paints the icon of a command from the first character of its caption and a base colour, once for
 * each of three sizes, so that QIcon can choose a fitting pixmap instead of scaling one.
 */
#include "ui/app/command_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon CommandIcon(const QString& caption, const QColor& color)
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, size);
        g.setColorAt(0, color.lighter(135));
        g.setColorAt(1, color.darker(115));
        QPainterPath tile;
        // The half-pixel inset centres the one-pixel border on whole pixels: at size 32 the
        // outline runs from 0.5 to 31.5 with a corner radius of 6.4.
        tile.addRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        p.fillPath(tile, g);
        p.setPen(QPen(color.darker(140), 1));
        p.drawPath(tile);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        // Truncated to whole pixels: 9, 18 and 27 for the three sizes.
        f.setPixelSize(int(size * 0.58));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, caption.left(1));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
