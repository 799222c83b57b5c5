/*
 * Turns a command name into an icon: the name is looked up in a list held in the resources, and
 * the SVG drawing found there is painted into pixmaps of six sizes. The list is parsed once, at
 * the first lookup, and then kept, while the drawings are rendered anew at each call. A name the
 * list lacks, or a drawing that does not load, ends in a null icon.
 */
#include "ui/app/command_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

const QString kIconFolder = QStringLiteral(":/icons/breeze/");

const QHash<QString, QString>& IconPaths()
{
    static const QHash<QString, QString> paths = [] {
        QHash<QString, QString> read;
        QFile list(QStringLiteral(":/icons/command-icons.txt"));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            return read;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // A line counts only when it splits into exactly two parts, name and path; when a name
            // occurs twice, the later line wins.
            const QStringList parts = line.split(blanks);
            if (parts.size() == 2)
                read.insert(parts[0], parts[1]);
        }
        return read;
    }();
    return paths;
}

// Drawn here rather than by an icon-engine plug-in, so that every size is a
// crisp rendering of the drawing and nothing depends on installed plug-ins.
QIcon RenderedIcon(const QString& file)
{
    QSvgRenderer drawing(file);
    if (!drawing.isValid())
        return {};
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter, QRectF(0, 0, size, size));
        // Painting must have ended before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QString CommandIconPath(const QString& commandName)
{
    return IconPaths().value(commandName);
}

QIcon CommandIcon(const QString& commandName)
{
    const QString path = CommandIconPath(commandName);
    return path.isEmpty() ? QIcon() : RenderedIcon(kIconFolder + path + QStringLiteral(".svg"));
}

QIcon ProgramIcon()
{
    return RenderedIcon(QStringLiteral(":/icons/cn.veltrim.ReceiptPrinter.svg"));
}
