#pragma once
#include <QIcon>
#include <QString>

// A ribbon icon drawn for a command: a rounded tile in the colour of its ribbon
// tab with the first character of the caption.
QIcon CommandIcon(const QString& caption, const QColor& color);
