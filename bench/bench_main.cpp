// The benchmarks' main: the application object lives on main's stack, so it is
// gone before the exit handlers run (a static one was destroyed after Qt's
// own statics and ended the run with a crash). Painting needs a GUI
// application; without a screen it uses the offscreen platform.
#if __has_include(<QGuiApplication>)
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif
#include "core/common/heap_settings.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepLargeBlocksInHeap(); // as the program does

    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
