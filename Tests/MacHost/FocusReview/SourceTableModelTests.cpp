#include "MacHost/FocusReview/SourceTableModel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/PreferenceScope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Source = Diagnosis::Source;
using BarInk = SourceTableModel::BarInk;

// 2026-12-14 00:00 UTC, a Monday.
constexpr Platform::Instant sourceTableModelMidnight = Platform::Instant::fromUnix(1797206400);

Source sourceTableModelSource(std::string name, int count, double meanSeconds = 600, Platform::Instant latest = sourceTableModelMidnight) {
    Source made;
    made.name = std::move(name);
    made.count = count;
    made.meanSeconds = meanSeconds;
    made.latest = latest;
    return made;
}

SourceTableModel table(std::vector<Source> sources, int limit = 3, bool weekday = false,
                       std::string zone = "Europe/Berlin") {
    return SourceTableModel({.sources = std::move(sources),
                             .calendar = Platform::Calendar(zone),
                             .limit = limit,
                             .title = "打断来源",
                             .weekday = weekday});
}

TEST(SourceTableModelTests, BarsAreSharesOfThePeakCount) {
    const SourceTableModel model = table({sourceTableModelSource("Safari", 5), sourceTableModelSource("Mail", 3), sourceTableModelSource("Slack", 1)});
    ASSERT_EQ(model.lines.size(), 3u);
    EXPECT_EQ(model.peak, 5);
    const double cell = 200;
    EXPECT_DOUBLE_EQ(SourceTableModel::barWidth(cell, model.lines[0].share), 200);
    EXPECT_DOUBLE_EQ(SourceTableModel::barWidth(cell, model.lines[1].share), 120);
    EXPECT_DOUBLE_EQ(SourceTableModel::barWidth(cell, model.lines[2].share), 40);
    EXPECT_EQ(model.lines[0].ink, BarInk::coral);
    EXPECT_EQ(model.lines[1].ink, BarInk::away);
    EXPECT_EQ(model.lines[2].ink, BarInk::away);
    EXPECT_EQ(model.lines[1].countText, "3");
    EXPECT_EQ(model.lines[1].meanText, "10′");
}

TEST(SourceTableModelTests, PeakCountFloorAndNarrowestBar) {
    struct Case {
        const char* name;
        std::vector<Source> sources;
        double cell;
        std::vector<double> widths;
    };
    const std::vector<Case> cases = {
        {"one source of count 1 fills the cell", {sourceTableModelSource("Safari", 1)}, 150, {150}},
        {"a share under 4 points still gets 4", {sourceTableModelSource("Safari", 100), sourceTableModelSource("Mail", 1)}, 150, {150, 4}},
        {"a cell narrower than 4 points", {sourceTableModelSource("Safari", 2)}, 2, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceTableModel model = table(c.sources);
        ASSERT_EQ(model.lines.size(), c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_DOUBLE_EQ(SourceTableModel::barWidth(c.cell, model.lines[i].share), c.widths[i]);
        }
    }
    EXPECT_EQ(table({}).peak, 1);
}

TEST(SourceTableModelTests, LimitDrawsTheFirstLinesAgainstThePeakOfAll) {
    // The largest count sits beyond the limit: the drawn bars are still measured against it, so
    // none of them is wider than its cell.
    std::vector<Source> sources = {sourceTableModelSource("A", 4), sourceTableModelSource("B", 3), sourceTableModelSource("C", 3), sourceTableModelSource("D", 2),
                                   sourceTableModelSource("E", 2), sourceTableModelSource("F", 1), sourceTableModelSource("G", 9), sourceTableModelSource("H", 1)};
    const SourceTableModel model = table(sources, 3);
    ASSERT_EQ(model.lines.size(), 3u);
    EXPECT_EQ(model.peak, 9);
    EXPECT_EQ(model.lines[0].name, "A");
    EXPECT_EQ(model.lines[2].name, "C");
    EXPECT_DOUBLE_EQ(model.lines[0].share, 4.0 / 9.0);
    EXPECT_TRUE(table(sources, 0).lines.empty());
    EXPECT_TRUE(table(sources, -1).lines.empty());
    EXPECT_FALSE(table(sources, 0).empty);
}

TEST(SourceTableModelTests, EmptyTableHasTitleTextAndFootnote) {
    LanguageScope chinese(Localization::Language::simplifiedChinese);
    const SourceTableModel model = table({});
    EXPECT_TRUE(model.empty);
    EXPECT_TRUE(model.lines.empty());
    EXPECT_EQ(model.title, "打断来源");
    EXPECT_EQ(model.emptyText, "没有已确认的打断");
    EXPECT_EQ(model.footnote, "按每次尝试结束后切到的活动统计");
}

TEST(SourceTableModelTests, LastOccurrenceIsAClockTimeOrAWeekday) {
    // 08:05 UTC is 09:05 in Berlin, on Monday.
    const std::vector<Source> sources = {sourceTableModelSource("Safari", 2, 60, sourceTableModelMidnight + 8 * 3600.0 + 5 * 60.0)};
    struct Case {
        Localization::Language language;
        bool weekday;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Localization::Language::english, false, "09:05"},
        {Localization::Language::simplifiedChinese, false, "09:05"},
        {Localization::Language::english, true, "Mon"},
        {Localization::Language::simplifiedChinese, true, "周一"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()) + (c.weekday ? " weekday" : " clock"));
        LanguageScope language(c.language);
        EXPECT_EQ(table(sources, 3, c.weekday).lines.at(0).latestText, c.expected);
    }
    // The table's zone, not the machine's.
    EXPECT_EQ(table(sources, 3, false, "Asia/Tokyo").lines.at(0).latestText, "17:05");
}

TEST(SourceTableModelTests, CellsShareTheLineWidth) {
    const auto cells = SourceTableModel::cellWidths(374);
    EXPECT_DOUBLE_EQ(cells[0], 124);
    EXPECT_DOUBLE_EQ(cells[1], 374 - 124 - 30 - 52 - 42 - 4 * 8);
    EXPECT_DOUBLE_EQ(cells[4], 42);
    EXPECT_DOUBLE_EQ(SourceTableModel::cellWidths(100)[1], 0);
}

}  // namespace
}  // namespace MacHost
