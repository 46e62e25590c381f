#include "MacHost/Settings/SettingsRowKit.hpp"

#include "Localization/PreferenceScope.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace MacHost {
namespace {

// Shows `widget` (offscreen) at `width` and the height its layout asks for there, with every
// nested layout settled.
void layOutAt(QWidget& widget, int width) {
    widget.show();
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        if (widget.layout()) widget.layout()->activate();
        widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    }
    QCoreApplication::sendPostedEvents();
}

// Lets queued layout requests run.
void settle() {
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents();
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
    // A line feed starts a new line.
    SettingsText lines(QStringLiteral("Current version 1.4.0\nUp to date\nLast checked Mar 5"), type,
                       DiagnosisInk::muted());
    EXPECT_EQ(lines.lineCount(4000), 3);
    EXPECT_EQ(lines.heightForWidth(4000), 3 * 18);
    EXPECT_EQ(lines.sizeHint().height(), 3 * 18);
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

TEST(SettingsRowKitTests, SectionTitlesAreUpperCasedByTheInterfaceLanguagesRules) {
    struct Case {
        const char* title;
        const char* locale;
        const char* shown;
    };
    const Case cases[] = {
        {"App", "en", "APP"},
        {"记录", "zh-Hans", "记录"},
        {"下一步", "ja", "下一步"},
        {"idle", "tr", "İDLE"},
        {"idle", "en", "IDLE"},
        {"straße", "de", "STRASSE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionTitleCase(c.title, c.locale), QString::fromUtf8(c.shown)) << c.title << " in " << c.locale;
    }
    PreferenceScope turkish(Localization::Language::turkish);
    SettingsSectionTitle title("idle");
    EXPECT_EQ(title.title().text(), QString::fromUtf8("İDLE"));
    // Letter spacing is kept in 1/64 of a point.
    EXPECT_NEAR(title.title().type().font.letterSpacing(), 0.6, 1.0 / 64);
    EXPECT_EQ(title.title().type().font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(title.title().color(), DiagnosisInk::muted());
    EXPECT_TRUE(title.title().heading());
}

TEST(SettingsRowKitTests, SectionTitleKeepsEighteenAboveAndEightBelowWithOrWithoutDescription) {
    const std::optional<QString> descriptions[] = {std::nullopt, QStringLiteral("Shown once the permission is granted")};
    for (const std::optional<QString>& description : descriptions) {
        SCOPED_TRACE(description ? "with description" : "without description");
        SettingsSectionTitle title("Next steps", description);
        layOutAt(title, 400);
        const int titleHeight = title.title().heightForWidth(400);
        EXPECT_GT(titleHeight, 0);
        EXPECT_EQ(title.title().geometry().top(), 18);
        if (!description) {
            EXPECT_TRUE(title.description().isHidden());
            EXPECT_EQ(title.height(), 18 + titleHeight + 8);
            continue;
        }
        EXPECT_EQ(title.description().geometry().top(), 18 + titleHeight + 2);
        EXPECT_EQ(title.height(), 18 + titleHeight + 2 + 18 + 8);
    }
}

TEST(SettingsRowKitTests, RowTitleStartsAtTheCardsInnerEdgeOrPastTheSymbolSlot) {
    struct Case {
        const char* name;
        std::optional<std::string> symbol;
        int titleLeft;  // in the card
    };
    const Case cases[] = {
        {"no symbol", std::nullopt, 14},
        {"symbol", "globe", 14 + 22 + 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* row = new SettingsRow(QStringLiteral("Display Language"), c.symbol, nullptr, nullptr);
        SettingsGroup group({row});
        layOutAt(group, 480);
        const QPoint titleAt = row->title().mapTo(&group, QPoint(0, 0));
        EXPECT_EQ(titleAt.x(), c.titleLeft);
        // The title column takes everything up to the card's inner right edge.
        EXPECT_EQ(row->textColumn().geometry().right() + 1, 480 - 14 - row->geometry().left());
        EXPECT_EQ(row->symbol() != nullptr, c.symbol.has_value());
        if (row->symbol()) {
            EXPECT_EQ(row->symbol()->width(), 22);
            EXPECT_EQ(row->symbol()->color(), DiagnosisInk::muted());
            EXPECT_TRUE(row->symbol()->accessibleName().isEmpty());
        }
    }
}

TEST(SettingsRowKitTests, AnAbsentDetailAddsNoHeightAndAPresentOneSitsThreeBelowTheTitle) {
    SettingsRow bare(QStringLiteral("Widgets"), "square.grid.2x2", nullptr, nullptr);
    layOutAt(bare, 420);
    const int titleHeight = bare.title().heightForWidth(300);
    EXPECT_EQ(bare.height(), 13 + titleHeight + 13);

    auto* absent = new SettingsDetail(std::nullopt, DiagnosisInk::muted());
    SettingsRow withAbsent(QStringLiteral("Widgets"), "square.grid.2x2", absent, nullptr);
    layOutAt(withAbsent, 420);
    EXPECT_TRUE(absent->isHidden());
    EXPECT_EQ(withAbsent.height(), bare.height());

    auto* present = new SettingsDetail(QStringLiteral("Run TolviWidgets"), DiagnosisInk::muted());
    SettingsRow withPresent(QStringLiteral("Widgets"), "square.grid.2x2", present, nullptr);
    layOutAt(withPresent, 420);
    EXPECT_EQ(withPresent.height(), 13 + titleHeight + 3 + 18 + 13);
    EXPECT_EQ(present->geometry().top(), titleHeight + 3);

    // A detail that gains or loses its text in place follows.
    present->set(std::nullopt, DiagnosisInk::coral());
    layOutAt(withPresent, 420);
    EXPECT_EQ(withPresent.height(), bare.height());
    present->set(QStringLiteral("Waiting for approval"), DiagnosisInk::coral());
    layOutAt(withPresent, 420);
    EXPECT_EQ(withPresent.height(), 13 + titleHeight + 3 + 18 + 13);
    EXPECT_EQ(present->color(), DiagnosisInk::coral());
}

TEST(SettingsRowKitTests, LongDetailsWrapAndTheControlKeepsItsNaturalWidth) {
    auto* detail = new SettingsDetail(
        QStringLiteral("When off, open Tolvi yourself after restarting or logging in again, or nothing is recorded"),
        DiagnosisInk::muted());
    auto* control = new QPushButton(QStringLiteral("Open Login Items…"));
    SettingsRow row(QStringLiteral("Open at Login"), "power", detail, control);
    layOutAt(row, 420);
    EXPECT_EQ(control->width(), control->sizeHint().width());
    EXPECT_EQ(control->geometry().right() + 1, 420);
    EXPECT_EQ(row.textColumn().geometry().right() + 14 + 1, control->geometry().left());
    const int lines = detail->lineCount(detail->width());
    EXPECT_GT(lines, 1);
    EXPECT_EQ(detail->height(), 18 * lines);
}

TEST(SettingsRowKitTests, TitleAndDetailReadAsOneElementAndTheControlAsAnother) {
    auto* detail = new SettingsDetail(QStringLiteral("Tolvi opens when you log in"), DiagnosisInk::muted());
    auto* control = new QPushButton(QStringLiteral("Manage…"));
    SettingsRow row(QStringLiteral("Open at Login"), "power", detail, control);
    QAccessibleInterface* column = QAccessible::queryAccessibleInterface(&row.textColumn());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->text(QAccessible::Name), QStringLiteral("Open at Login\nTolvi opens when you log in"));
    EXPECT_EQ(column->childCount(), 0);
    detail->set(std::nullopt, DiagnosisInk::muted());
    EXPECT_EQ(column->text(QAccessible::Name), QStringLiteral("Open at Login"));
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Manage…"));
}

TEST(SettingsRowKitTests, GroupCalloutAndScrollKeepTheirPaddingAndSpacing) {
    auto* first = new SettingsRow(QStringLiteral("One"), std::nullopt, nullptr, nullptr);
    auto* divider = new SettingsDivider;
    auto* second = new SettingsRow(QStringLiteral("Two"), std::nullopt, nullptr, nullptr);
    SettingsGroup group({first, divider, second});
    layOutAt(group, 400);
    EXPECT_EQ(first->geometry(), QRect(14, 0, 400 - 28, first->height()));
    EXPECT_EQ(divider->geometry(), QRect(14, first->height(), 400 - 28, 1));
    EXPECT_EQ(second->geometry().top(), first->height() + 1);
    EXPECT_EQ(group.height(), second->geometry().bottom() + 1);

    auto* heading = new SettingsText(QStringLiteral("Recording starts"), panelType(13, QFont::DemiBold, 20.8),
                                     PanelInk::primary());
    auto* step = new SettingsText(QStringLiteral("Click Authorize"), panelType(12, QFont::Normal, 18),
                                  PanelInk::primary());
    SettingsCallout callout({heading, step});
    layOutAt(callout, 400);
    EXPECT_EQ(heading->geometry().topLeft(), QPoint(16, 16));
    EXPECT_EQ(heading->width(), 400 - 32);
    EXPECT_EQ(step->geometry().top(), heading->geometry().bottom() + 1 + 10);
    EXPECT_EQ(callout.height(), step->geometry().bottom() + 1 + 16);

    auto* header = new SettingsPageHeader(QStringLiteral("General"));
    SettingsScroll scroll({header});
    scroll.resize(500, 600);
    scroll.show();
    settle();
    EXPECT_EQ(header->mapTo(scroll.widget(), QPoint(0, 0)), QPoint(28, 24));
    EXPECT_EQ(header->width(), scroll.viewport()->width() - 56);
    EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible());
    for (int index = 0; index < 20; ++index) {
        scroll.add(new SettingsRow(QStringLiteral("Row %1").arg(index), "globe", nullptr, nullptr));
    }
    settle();
    EXPECT_TRUE(scroll.verticalScrollBar()->isVisible());
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll.widget()->height(), scroll.widget()->layout()->totalHeightForWidth(scroll.widget()->width()));
}

}  // namespace
}  // namespace MacHost
