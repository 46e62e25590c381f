// The activity page on the GUI thread over ninety days (200,000 spans of 5,000 tasks in 20
// projects). Each keystroke in its search field recomputes the page's values: with a two-term query
// that must take at most 8 ms. Painting the rows in view of a page 860 × 620 points at pixel ratio 2,
// their texts made afresh as after a keystroke, must take at most 16 ms.

#include "MacHost/Timeline/ActivityIndexPage.hpp"
#include "MacHost/Timeline/ActivityIndexPageModel.hpp"
#include "MacHost/Timeline/ActivityReads.hpp"
#include "OffscreenApplication.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using MacHost::Testing::readAt;
using MacHost::Testing::readOf;

const Platform::Calendar& berlin() {
    static const Platform::Calendar calendar("Europe/Berlin");
    return calendar;
}

const std::optional<MacHost::ActivityIndex>& ninetyDayIndex() {
    constexpr double day = 86400;
    static const std::optional<MacHost::ActivityIndex> index(
        std::in_place, readOf({.days = 90, .spans = 200000, .tasks = 5000, .projects = 20}),
        Domain::TimeRange(readAt - 90 * day, readAt), berlin());
    return index;
}

void recompute(benchmark::State& state, std::string_view query) {
    const std::optional<MacHost::ActivityIndex>& index = ninetyDayIndex();
    const std::optional<std::string> selection;
    std::size_t rows = 0;
    for (auto _ : state) {
        MacHost::ActivityIndexPageModel page = MacHost::ActivityIndexPageModel::make(
            {.index = index, .failed = false, .query = query, .selection = selection, .calendar = berlin(),
             .now = readAt - 3600});
        rows = 0;
        for (const auto& section : page.days) rows += section.rows.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["items"] = static_cast<double>(index->items().size());
    state.counters["rows"] = static_cast<double>(rows);
}

void recomputeWithTwoTerms(benchmark::State& state) { recompute(state, "Review PROJECT-1"); }
BENCHMARK(recomputeWithTwoTerms)->Unit(benchmark::kMillisecond);

void recomputeWithoutQuery(benchmark::State& state) { recompute(state, ""); }
BENCHMARK(recomputeWithoutQuery)->Unit(benchmark::kMillisecond);

void paintRowsInView(benchmark::State& state) {
    Benchmarks::ensureOffscreenApplication<QApplication>("ActivityIndexPage");
    Platform::ManualExecutor main;
    auto clock = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = readAt - 3600, .executor = &main});
    const auto model = MacHost::ActivityIndexModel::make(main.executor(), clock, berlin(), main.executor());
    model->index = ninetyDayIndex();
    MacHost::ActivityIndexPage page(model, clock, nullptr, nullptr, nullptr);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(860, 620);
    page.show();
    QListView& list = page.entryList();
    QImage image(list.viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        state.PauseTiming();
        // As after a keystroke: the entries made again, none of their texts made yet.
        model->index = ninetyDayIndex();
        list.doItemsLayout();
        image.fill(Qt::transparent);
        state.ResumeTiming();
        {
            QPainter painter(&image);
            list.viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    page.hide();
}
BENCHMARK(paintRowsInView)->Unit(benchmark::kMillisecond);

}  // namespace
