#include "MacHost/FocusReview/StatusFooter.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace MacHost {
namespace {

// Every character 7 points wide, whatever the font.
class StatusFooterFixedWidths final : public TextWidths {
public:
    double width(const QString& text, const QFont&) const override { return 7.0 * text.size(); }
};

std::unique_ptr<StatusFooter> footerOf(const StatusFooterModel::Fields& fields, std::function<void()> menu = {},
                                       int width = 396) {
    auto footer = std::make_unique<StatusFooter>(fields, std::move(menu), nullptr, std::make_shared<StatusFooterFixedWidths>());
    footer->resize(width, footer->height());
    footer->show();
    return footer;
}

class StatusFooterTests : public ::testing::Test {
protected:
    LanguageScope chinese_{Localization::Language::simplifiedChinese};
};

TEST_F(StatusFooterTests, AllWellShowsThreeChecksAndTheFullLine) {
    const auto footer = footerOf({.accessibilityGranted = true, .running = true});
    EXPECT_TRUE(footer->labeled());
    for (StatusIndicator* indicator : {footer->accessibility(), footer->modelIndicator(), footer->recording()}) {
        EXPECT_TRUE(indicator->labeled());
        EXPECT_EQ(indicator->markColor(), DiagnosisInk::good());
        EXPECT_EQ(indicator->accessibleDescription(), QString::fromUtf8("正常"));
    }
    EXPECT_EQ(footer->recording()->accessibleName(), QString::fromUtf8("记录中"));
    EXPECT_EQ(footer->accessibility()->accessibleName(), QString::fromUtf8("辅助功能"));
    EXPECT_EQ(footer->modelHolder()->toolTip(), QString::fromUtf8("端侧模型"));
}

TEST_F(StatusFooterTests, FailureAndModelIssueTurnMarksToWarnings) {
    const auto footer = footerOf({.accessibilityGranted = true,
                                  .modelIssue = Intelligence::ModelAvailabilityIssue::notEligible,
                                  .running = true,
                                  .failure = "disk full"});
    EXPECT_EQ(footer->recording()->accessibleName(), QString::fromUtf8("记录异常"));
    EXPECT_EQ(footer->recording()->markColor(), DiagnosisInk::coral());
    EXPECT_EQ(footer->recording()->indicator().mark, "exclamationmark.triangle.fill");
    EXPECT_EQ(footer->modelIndicator()->markColor(), DiagnosisInk::coral());
    EXPECT_EQ(footer->modelIndicator()->accessibleDescription(), QString::fromUtf8("需要处理"));
    EXPECT_EQ(footer->modelHolder()->toolTip(),
              QString::fromStdString(Intelligence::message(Intelligence::ModelAvailabilityIssue::notEligible)));
    // Nothing inside covers the holder's tooltip with the bare name.
    EXPECT_TRUE(footer->modelIndicator()->toolTip().isEmpty());
    EXPECT_EQ(footer->accessibility()->toolTip(), QString::fromUtf8("辅助功能"));
    EXPECT_EQ(footer->accessibility()->markColor(), DiagnosisInk::good());
}

TEST_F(StatusFooterTests, NarrowLineDropsTheFirstTwoNames) {
    const StatusFooterModel::Fields fields{.accessibilityGranted = true, .running = true};
    const auto probe = footerOf(fields);
    const double full = probe->lineWidth(true);
    const double compact = probe->lineWidth(false);
    ASSERT_LT(compact, full);
    // "辅助功能" and "端侧模型": four characters each, and their spacing, are what the compact line saves.
    EXPECT_DOUBLE_EQ(full - compact, 2 * (4 * 7.0 + StatusIndicator::spacing));

    const auto exact = footerOf(fields, {}, static_cast<int>(std::ceil(full)));
    EXPECT_TRUE(exact->labeled());
    const auto narrow = footerOf(fields, {}, static_cast<int>(std::ceil(full)) - 2);
    EXPECT_FALSE(narrow->labeled());
    EXPECT_FALSE(narrow->accessibility()->labeled());
    EXPECT_FALSE(narrow->modelIndicator()->labeled());
    EXPECT_TRUE(narrow->recording()->labeled());
    EXPECT_LT(narrow->accessibility()->sizeHint().width(), exact->accessibility()->sizeHint().width());

    // Widening again brings the names back.
    narrow->resize(static_cast<int>(std::ceil(full)) + 10, narrow->height());
    EXPECT_TRUE(narrow->labeled());
    EXPECT_TRUE(narrow->accessibility()->labeled());
}

TEST_F(StatusFooterTests, GearRunsTheMenuOnlyWhenThereIsOne) {
    int opened = 0;
    const auto footer = footerOf({.accessibilityGranted = true}, [&] { ++opened; });
    QAbstractButton* gear = footer->menuButton();
    EXPECT_EQ(gear->objectName(), QStringLiteral("tolvi.settings"));
    EXPECT_EQ(gear->toolTip(), QString::fromUtf8("设置…"));
    EXPECT_EQ(gear->accessibleName(), QString::fromUtf8("更多"));
    gear->click();
    EXPECT_EQ(opened, 1);

    const auto without = footerOf({.accessibilityGranted = true});
    without->menuButton()->click();  // nothing to run, nothing happens
    EXPECT_EQ(opened, 1);
}

TEST_F(StatusFooterTests, NewFieldsReplaceOnlyTheChangedIndicators) {
    const auto footer = footerOf({.accessibilityGranted = false, .running = false});
    StatusIndicator* accessibility = footer->accessibility();
    StatusIndicator* model = footer->modelIndicator();
    EXPECT_EQ(footer->recording()->accessibleName(), QString::fromUtf8("未在记录"));
    footer->setFields({.accessibilityGranted = true, .running = true});
    EXPECT_NE(footer->accessibility(), accessibility);
    EXPECT_EQ(footer->modelIndicator(), model);
    EXPECT_EQ(footer->accessibility()->accessibleDescription(), QString::fromUtf8("正常"));
    EXPECT_EQ(footer->recording()->accessibleName(), QString::fromUtf8("记录中"));
    footer->setFields({.accessibilityGranted = true,
                       .modelIssue = Intelligence::ModelAvailabilityIssue::unknown,
                       .running = true});
    EXPECT_EQ(footer->modelHolder()->toolTip(),
              QString::fromStdString(Intelligence::message(Intelligence::ModelAvailabilityIssue::unknown)));
    EXPECT_TRUE(footer->modelIndicator()->toolTip().isEmpty());
    EXPECT_EQ(footer->modelIndicator()->markColor(), DiagnosisInk::coral());
}

}  // namespace
}  // namespace MacHost
