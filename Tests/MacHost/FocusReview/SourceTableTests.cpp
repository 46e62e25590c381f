#include "MacHost/FocusReview/SourceTable.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Source = Diagnosis::Source;

// 2026-12-14 08:05 UTC.
constexpr Platform::Instant morning = Platform::Instant::fromUnix(1797206400 + 8 * 3600 + 5 * 60);

Source sourceTableSource(std::string name, int count) {
    Source made;
    made.name = std::move(name);
    made.count = count;
    made.meanSeconds = 300;
    made.latest = morning;
    return made;
}

std::unique_ptr<SourceTable> tableOf(std::vector<Source> sources, int limit = 3, int width = 396) {
    auto table = std::make_unique<SourceTable>(SourceTableModel::Fields{.sources = std::move(sources),
                                                                        .calendar = Platform::Calendar("UTC"),
                                                                        .limit = limit,
                                                                        .title = "打断来源",
                                                                        .weekday = false},
                                               nullptr, nullptr);
    table->resize(width, table->sizeHint().height());
    table->adjustSize();
    table->resize(width, table->height());
    table->show();
    return table;
}

std::vector<QString> sourceTableNames(const QWidget& widget) {
    std::vector<QString> result;
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        if (!child->accessibleName().isEmpty()) result.push_back(child->accessibleName());
    }
    return result;
}

bool sourceTableHas(const std::vector<QString>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

class SourceTableTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(SourceTableTests, BarsFillTheirShareOfTheBarCell) {
    const auto table = tableOf({sourceTableSource("Safari", 5), sourceTableSource("Mail", 3), sourceTableSource("Slack", 1)});
    ASSERT_EQ(table->lines().size(), 3u);
    const SourceTableLine& first = *table->lines()[0];
    const double cell = SourceTableModel::cellWidths(first.width())[1];
    ASSERT_GT(cell, 20);
    EXPECT_NEAR(first.barRect().width(), cell, 1e-9);
    EXPECT_NEAR(table->lines()[1]->barRect().width(), cell * 3 / 5, 1e-9);
    EXPECT_NEAR(table->lines()[2]->barRect().width(), cell / 5, 1e-9);
    // The bar starts at its cell's leading edge, 6 high, centred in the 26-point line.
    EXPECT_DOUBLE_EQ(first.barRect().left(), 124 + 8);
    EXPECT_DOUBLE_EQ(first.barRect().height(), 6);
    EXPECT_DOUBLE_EQ(first.barRect().top(), 10);
    EXPECT_EQ(first.height(), 26);
    EXPECT_EQ(first.barColor(), DiagnosisInk::coral());
    EXPECT_EQ(table->lines()[1]->barColor(), DiagnosisInk::away());
    EXPECT_EQ(table->lines()[2]->barColor(), DiagnosisInk::away());
    EXPECT_NE(table->header(), nullptr);
    EXPECT_NE(table->rule(), nullptr);
}

TEST_F(SourceTableTests, LineIsOneElementOfItsTexts) {
    const auto table = tableOf({sourceTableSource("Safari", 2)});
    ASSERT_EQ(table->lines().size(), 1u);
    const QString name = table->lines()[0]->accessibleName();
    for (const char* part : {"Safari", "2", "5′", "08:05"}) EXPECT_TRUE(name.contains(QString::fromUtf8(part))) << part;
}

TEST_F(SourceTableTests, EightSourcesWithLimitThreeDrawThreeLines) {
    std::vector<Source> sources;
    for (int i = 0; i < 8; ++i) sources.push_back(sourceTableSource("App " + std::to_string(i), 8 - i));
    const auto table = tableOf(sources, 3);
    EXPECT_EQ(table->lines().size(), 3u);
    EXPECT_EQ(table->model().peak, 8);
}

TEST_F(SourceTableTests, EmptyTableShowsTitleTextAndFootnoteOnly) {
    const auto table = tableOf({});
    EXPECT_TRUE(table->lines().empty());
    EXPECT_EQ(table->header(), nullptr);
    EXPECT_EQ(table->rule(), nullptr);
    const std::vector<QString> texts = sourceTableNames(*table);
    EXPECT_TRUE(sourceTableHas(texts, "没有已确认的打断"));
    EXPECT_TRUE(sourceTableHas(texts, "按每次尝试结束后切到的活动统计"));
    EXPECT_FALSE(sourceTableHas(texts, "来源"));
    const CardTitle* title = nullptr;
    for (const QWidget* child : table->findChildren<QWidget*>()) {
        if (const auto* found = dynamic_cast<const CardTitle*>(child)) title = found;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fields().title, QString::fromUtf8("打断来源"));
    EXPECT_EQ(title->fields().symbol, "bolt.fill");
}

}  // namespace
}  // namespace MacHost
