#include "MacHost/Settings/SettingsRowKit.hpp"

#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLayout>

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

// Lays `widget` out at `width` and the height its layout asks for there.
void layOutAt(QWidget& widget, int width) {
    widget.ensurePolished();
    // A window's layout bounds its size when activated: activate first, then size it.
    if (widget.layout()) widget.layout()->activate();
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    // A widget never shown gets no resize event: place its children as one would.
    if (widget.layout()) widget.layout()->setGeometry(widget.rect());
}

TEST(SettingsRowKitTests, TextWrapsOntoWholeLinesAndNeverCuts) {
    const PanelType type = panelType(12, QFont::Normal, 18);
    SettingsText text(QStringLiteral("A long subtitle that explains what this page keeps and why it matters"), type,
                      DiagnosisInk::muted());
    EXPECT_EQ(text.lineStep(), 18);
    EXPECT_EQ(text.lineCount(4000), 1);
    EXPECT_EQ(text.heightForWidth(4000), 18);
    const int narrow = text.lineCount(120);
    EXPECT_GT(narrow, 2);
    EXPECT_EQ(text.heightForWidth(120), 18 * narrow);
    // A word wider than the line is broken inside rather than cut off.
    SettingsText word(QStringLiteral("Supercalifragilisticexpialidocious"), type, DiagnosisInk::muted());
    EXPECT_GT(word.lineCount(40), 1);
    // The empty text takes no room at all.
    SettingsText empty(QString(), type, DiagnosisInk::muted());
    EXPECT_EQ(empty.heightForWidth(300), 0);
    EXPECT_EQ(empty.sizeHint().height(), 0);
}

TEST(SettingsRowKitTests, HeaderStacksTitleAndSubtitleWithFourBetweenAndFourteenBelow) {
    struct Case {
        const char* name;
        std::optional<QString> subtitle;
        int width;
    };
    const Case cases[] = {
        {"no subtitle", std::nullopt, 500},
        {"one-line subtitle", QStringLiteral("Shown in the menu bar"), 500},
        {"wrapping subtitle", QStringLiteral("Everything recorded stays on this computer and can be removed at any time"),
         140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsPageHeader header(QStringLiteral("General"), c.subtitle);
        layOutAt(header, c.width);
        EXPECT_EQ(header.title().geometry(), QRect(0, 0, c.width, 28));
        EXPECT_EQ(header.title().text(), QStringLiteral("General"));
        if (!c.subtitle) {
            EXPECT_TRUE(header.subtitle().isHidden());
            EXPECT_EQ(header.height(), 28 + 14);
            continue;
        }
        EXPECT_FALSE(header.subtitle().isHidden());
        const int lines = header.subtitle().lineCount(c.width);
        EXPECT_EQ(header.subtitle().geometry(), QRect(0, 28 + 4, c.width, 18 * lines));
        EXPECT_EQ(header.height(), 28 + 4 + 18 * lines + 14);
        EXPECT_EQ(header.subtitle().color(), DiagnosisInk::muted());
    }
}

TEST(SettingsRowKitTests, HeaderTakesNewTextsInPlace) {
    SettingsPageHeader header(QStringLiteral("通用"), QStringLiteral("语言与启动"));
    layOutAt(header, 400);
    EXPECT_EQ(header.height(), 28 + 4 + 18 + 14);
    header.setTexts(QStringLiteral("General"), std::nullopt);
    layOutAt(header, 400);
    EXPECT_EQ(header.title().text(), QStringLiteral("General"));
    EXPECT_EQ(header.title().accessibleName(), QStringLiteral("General"));
    EXPECT_EQ(header.height(), 28 + 14);
    header.setTexts(QStringLiteral("General"), QStringLiteral("Language and startup"));
    layOutAt(header, 400);
    EXPECT_EQ(header.height(), 28 + 4 + 18 + 14);
    EXPECT_EQ(header.subtitle().accessibleName(), QStringLiteral("Language and startup"));
}

TEST(SettingsRowKitTests, TheHeaderTitleIsAHeadingAndTheSubtitlePlainText) {
    SettingsPageHeader header(QStringLiteral("Privacy"), QStringLiteral("What Tolvi may read"));
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(&header.title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Privacy"));
    QAccessibleInterface* subtitle = QAccessible::queryAccessibleInterface(&header.subtitle());
    ASSERT_NE(subtitle, nullptr);
    EXPECT_NE(subtitle->role(), QAccessible::Heading);
    EXPECT_EQ(subtitle->text(QAccessible::Name), QStringLiteral("What Tolvi may read"));
}

}  // namespace
}  // namespace MacHost
