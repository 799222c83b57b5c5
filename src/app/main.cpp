#include "ui/app/start_up.h"

#include <malloc.h>

int main(int argc, char** argv)
{
    // A large result (a month of statistics lines is a few hundred megabytes
    // of values) is freed and loaded again on every refresh: keep the freed
    // heap for the next load instead of handing it back and faulting it in
    // again page by page.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return StartUp(argc, argv);
}
