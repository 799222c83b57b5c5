#pragma once
// How the C library's heap treats large blocks, set once at the start of each
// program (the desktop program, veltrim-cli, the benchmarks).
//
// Loads and printouts allocate and free blocks of many megabytes again and
// again: a month of statistics lines, each page's PDF stream. By default glibc
// maps every block above 128 KB freshly from the kernel and gives freed heap
// back, so each one is faulted in page by page and unmapped again. Here freed
// heap up to 512 MB is kept and blocks up to 64 MB come from the heap.
void KeepLargeBlocksInHeap();
