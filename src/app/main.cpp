#include "core/common/heap_settings.h"
#include "ui/app/start_up.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    return StartUp(argc, argv);
}
