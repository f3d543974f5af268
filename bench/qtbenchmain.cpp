// The start of the benchmarks that make widgets: an application object first, offscreen unless
// the caller has chosen a platform.

#include "bench/qtbenchmain.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <vector>

namespace {

std::vector<std::function<void()>> &Releases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void ReleaseBeforeApplicationEnds(std::function<void()> release)
{
    Releases().push_back(std::move(release));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = Releases().rbegin(); it != Releases().rend(); ++it)
        (*it)();
    Releases().clear();
    return 0;
}
