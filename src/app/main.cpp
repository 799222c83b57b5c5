/*
 * Makes two preparatory calls, then returns StartUp()'s result as the exit code.
 */
#include "core/common/heap_settings.h"
#include "core/common/private_files.h"
#include "ui/app/start_up.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    KeepNewFilesPrivate();
    return StartUp(argc, argv);
}
