#pragma once
// The size of the main window's document area, which dialogs opened from it
// take a share of. The main window sets it whenever it is resized; it is read
// and written on the UI thread only.

#include <QSize>

QSize MainClientSize();
void SetMainClientSize(const QSize& size);
