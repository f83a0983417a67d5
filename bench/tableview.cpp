// Table view costs that decide whether a picker over the whole reference table
// keeps up with typing: reloadData plus layout of the visible rows, against the
// number of rows (a short list as the baseline), a one-page scroll, and a reload
// whose row count changes as a search narrows.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>

#include "platform/ui/tableview.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

// Cells are recycled, so the two labels are created only when the queue has none to give; every
// request then rewrites both texts, since a reused cell still carries another row's.
struct TrivialSource : TableViewDataSource {
    int rows = 0;
    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& p) override {
        TableViewCell* cell = t->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("Row"));
            // Tags 1 and 2 are how the lookups below find the labels again in a reused cell.
            setTag(new Label(QRect(5, 7, 50, 30), cell->contentView()), 1);
            setTag(new Label(QRect(60, 0, 250, 23), cell->contentView()), 2);
        }
        viewWithTag<Label>(cell, 1)->setText(QString::number(p.row));
        viewWithTag<Label>(cell, 2)->setText(QStringLiteral("Row %1").arg(p.row));
        return cell;
    }
};

struct Fixture {
    Window window{Window::phoneSize()};
    TableView* table;
    TrivialSource source;
    explicit Fixture(int rows) {
        table = new TableView(QRect(0, 44, 320, 372), TableView::Style::Plain, &window);
        // The count is set before the source is attached, so the first load already sees it. That
        // load runs here, outside the timed loops.
        source.rows = rows;
        table->setDataSource(&source);
        window.show();
        table->reloadData();
    }
};

void BM_ReloadData(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        f.table->reloadData();
        benchmark::DoNotOptimize(f.table->visibleCells().size());
    }
    state.counters["cells"] = f.table->cellWidgetCount();
}
BENCHMARK(BM_ReloadData)->Arg(70)->Arg(7000)->Arg(70000)->Unit(benchmark::kMicrosecond);

void BM_ReloadWithChangingCount(benchmark::State& state) {
    Fixture f(7000);
    int i = 0;
    for (auto _ : state) {
        // The fixture starts at 7000 and i at 0, so the counts run 312, 7000, 312 and no reload
        // repeats the previous count.
        f.source.rows = (i++ % 2) ? 7000 : 312;
        f.table->reloadData();
        benchmark::DoNotOptimize(f.table->visibleCells().size());
    }
}
BENCHMARK(BM_ReloadWithChangingCount)->Unit(benchmark::kMicrosecond);

void BM_ScrollOnePage(benchmark::State& state) {
    Fixture f(7000);
    int y = 0;
    for (auto _ : state) {
        // Wraps below 303600: after 303552 the next offset is 324, not 0. With rows 44 high, 7000
        // of them make 308000, so a full page always remains below the offset.
        y = (y + 372) % (6900 * 44);
        f.table->setContentOffset(QPoint(0, y));
        benchmark::DoNotOptimize(f.table->visibleCells().size());
    }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

void BM_ReloadAndPaint(benchmark::State& state) {
    Fixture f(7000);
    for (auto _ : state) {
        f.table->reloadData();
        QImage image = f.table->grab().toImage();
        // constBits reads the pixels without detaching; bits could add a deep copy to the timing.
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReloadAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

// Qt needs a QApplication before the first widget is built, and each fixture builds widgets.
int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
