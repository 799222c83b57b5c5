/*
 * Holds one size for the whole program, 0 x 0 until set.
 */
#include "ui/common/main_client_size.h"

namespace {
QSize& Stored()
{
    static QSize size(0, 0);
    return size;
}
} // namespace

QSize MainClientSize() { return Stored(); }

void SetMainClientSize(const QSize& size) { Stored() = size; }
