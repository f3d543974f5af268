// A live grid repaints the visible rows of a long crossing list every second and the operator
// sorts assignment lists by a heading click: both must stay fast whatever the row count.

#include "grid/gridctrl.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

struct PaintCounter
{
    long cells = 0;
};

bool FillCell(GridDispInfo *info, LPARAM param)
{
    reinterpret_cast<PaintCounter *>(param)->cells++;
    info->item.text = QString::number(info->item.row * 10 + info->item.col);
    return true;
}

void BM_PaintVirtualGrid(benchmark::State &state)
{
    CGridCtrl grid;
    grid.setFrameStyle(QFrame::NoFrame);
    grid.resize(800, 600);
    grid.SetVirtualMode(true);
    grid.SetRowCount(int(state.range(0)));
    grid.SetColumnCount(8);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int col = 0; col < 8; col++)
        grid.SetColumnWidth(col, 90);
    PaintCounter counter;
    grid.SetCellCallback(FillCell, reinterpret_cast<LPARAM>(&counter));
    // Half-way down the list, as a grid that follows its newest rows would be.
    grid.SetScrollPosition(SB_VERT, grid.GetVScrollMax() / 2);

    QImage image(grid.GetClientRect().ToQRect().size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setClipRect(image.rect());
        grid.OnDraw(&painter);
    }
    state.counters["cells_per_paint"] = double(counter.cells) / double(state.iterations());
}
BENCHMARK(BM_PaintVirtualGrid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SortRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CGridCtrl grid(rows + 1, 3, 1, 0);
        unsigned seed = 12345;
        for (int row = 1; row <= rows; row++) {
            seed = seed * 1103515245u + 12345u;
            grid.SetItemText(row, 0, QString::number(seed % 1000000));
            grid.SetItemText(row, 1, QString::number(row));
        }
        state.ResumeTiming();
        grid.SortByColumn(0, true);
        benchmark::DoNotOptimize(grid.GetItemText(1, 0));
    }
}
BENCHMARK(BM_SortRows)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
