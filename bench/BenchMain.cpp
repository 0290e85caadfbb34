#include "Forms.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

// The window benchmarks need an application object; headless unless a display is asked for.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Application().Title = ProgramTitle;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
