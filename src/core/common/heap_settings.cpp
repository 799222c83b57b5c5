/*
 * Fixes two glibc malloc thresholds process-wide, which also stops their automatic adjustment.
 */
#include "core/common/heap_settings.h"

#include <malloc.h>

void KeepLargeBlocksInHeap()
{
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}
