#include "MacHost/Shell/IconReviewPanel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Mascot.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Support/WidgetRender.hpp"
#include "Localization/PreferenceScope.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace MacHost {
namespace {

// The review window over a model of its own, made before the window and ended after it.
struct ModelHolder {
    explicit ModelHolder(Localization::Language language) : model(language) {}
    IconReviewModel model;
    int quits = 0;
};

class ReviewWindow : public ModelHolder, public IconReviewWindow {
public:
    explicit ReviewWindow(Localization::Language language)
        : ModelHolder(language), IconReviewWindow(model, [this] { ++quits; }), panel(&IconReviewWindow::panel()) {}

    IconReviewPanel* panel;
};

// Every text the panel shows itself: labels, buttons and picker items.
std::set<std::string> shownTexts(QWidget& root) {
    std::set<std::string> texts;
    for (QLabel* label : root.findChildren<QLabel*>()) texts.insert(label->text().toStdString());
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) texts.insert(button->text().toStdString());
    for (QComboBox* box : root.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i) texts.insert(box->itemText(i).toStdString());
    return texts;
}

TEST(IconReviewPanelTests, EveryLanguageHasEveryTextTheToolShows) {
    const char* keys[] = {"review",  "isolated", "menubar",  "language", "expression", "shape",  "color",
                          "design",  "waiting",  "processing", "failure", "uncertain", "focused", "previous",
                          "pause",   "play",     "next",     "reset",    "quit",       "states", "shapes",
                          "colors"};
    for (Localization::Language language : Localization::Language::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        LanguageScope scope(language);
        for (bool playing : {false, true}) {
            for (Expression state : allExpressions) {
                ReviewWindow window(language);
                window.model.setState(state);
                window.model.setPlaying(playing);
                const std::set<std::string> texts = shownTexts(window);
                for (const char* key : keys) EXPECT_EQ(texts.count(key), 0u) << key;
                EXPECT_EQ(texts.count("Tolvi · review"), 0u);
                EXPECT_EQ(window.panel->expressionPicker().count(), 8);
                EXPECT_EQ(window.panel->shapePicker().count(), 8);
                EXPECT_EQ(window.panel->colorPicker().count(), 12);
                EXPECT_EQ(window.panel->languagePicker().count(), 17);
                for (QComboBox* box : window.findChildren<QComboBox*>())
                    for (int i = 0; i < box->count(); ++i) EXPECT_FALSE(box->itemText(i).isEmpty());
            }
        }
    }
}

TEST(IconReviewPanelTests, ControlsDriveTheModelAndFollowIt) {
    LanguageScope scope(Localization::Language::english);
    ReviewWindow window(Localization::Language::english);
    IconReviewPanel& panel = *window.panel;
    IconReviewModel& model = window.model;

    model.setFrame(90);
    EXPECT_EQ(panel.frameText().text(), QStringLiteral("90 / 540"));
    EXPECT_EQ(panel.timeText().text(), QStringLiteral("1.500 s"));
    EXPECT_EQ(panel.scrubber().value(), 90);
    EXPECT_EQ(panel.scrubber().maximum(), 540);

    // A picked expression starts at its first frame.
    panel.expressionPicker().activated(static_cast<int>(Expression::failed));
    EXPECT_EQ(model.state(), Expression::failed);
    EXPECT_EQ(model.frame(), 0);
    EXPECT_EQ(panel.caption().text().toStdString(),
              Localization::Mascot::text("failure", std::nullopt, Localization::Language::english));
    panel.shapePicker().activated(static_cast<int>(TolviShape::cloud));
    panel.colorPicker().activated(static_cast<int>(TolviColor::green));
    EXPECT_EQ(model.theme(), (AppTheme{TolviShape::cloud, TolviColor::green}));

    panel.playButton().click();
    EXPECT_TRUE(model.playing());
    EXPECT_EQ(panel.playButton().text().toStdString(),
              Localization::Mascot::text("pause", std::nullopt, Localization::Language::english));
    // Moving the scrubber stops playback.
    panel.scrubber().setValue(200);
    EXPECT_FALSE(model.playing());
    EXPECT_EQ(model.frame(), 200);
    panel.nextButton().click();
    EXPECT_EQ(model.frame(), 201);
    panel.previousButton().click();
    panel.previousButton().click();
    EXPECT_EQ(model.frame(), 199);
    panel.resetButton().click();
    EXPECT_EQ(model.frame(), 0);
    panel.quitButton().click();
    EXPECT_EQ(window.quits, 1);
}

TEST(IconReviewPanelTests, PickingALanguageRetitlesThePanel) {
    LanguageScope scope(Localization::Language::english);
    ReviewWindow window(Localization::Language::english);
    const QString english = window.panel->title().text();
    window.panel->languagePicker().activated(static_cast<int>(Localization::Language::german));
    EXPECT_EQ(Localization::preference(), Localization::Language::german);
    EXPECT_EQ(window.panel->languagePicker().currentIndex(), static_cast<int>(Localization::Language::german));
    const QString german = window.panel->title().text();
    EXPECT_EQ(german.toStdString(),
              "Tolvi · " + Localization::Mascot::text("review", std::nullopt, Localization::Language::german));
    EXPECT_NE(german, english);
}

TEST(IconReviewPanelTests, ThePreviewsShowTheReviewFrameOnTheirBars) {
    LanguageScope scope(Localization::Language::english);
    ReviewWindow window(Localization::Language::english);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.model.apply({Expression::engaged, TolviShape::round, TolviColor::blue, 120});
    window.show();
    QApplication::processEvents();
    MascotAnimator reference(std::make_unique<ManualTimerSource>(),
                             std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{}));
    reference.showReviewFrame(Expression::engaged, AppTheme{TolviShape::round, TolviColor::blue}, 120);
    for (StatusSizePreview* preview : {&window.panel->lightPreview(), &window.panel->darkPreview()}) {
        const MascotAnimator& animator = preview->statusView().icon().animator();
        EXPECT_EQ(animator.frame(), reference.frame());
        EXPECT_FALSE(animator.animating());
        EXPECT_EQ(preview->size(), QSize(110, 30));
    }
    // Each bar draws the mascot in its own scheme.
    EXPECT_NE(window.panel->lightPreview().statusView().icon().color(),
              window.panel->darkPreview().statusView().icon().color());
}

TEST(IconReviewPanelTests, Renders) {
    for (Localization::Language language : {Localization::Language::english, Localization::Language::simplifiedChinese}) {
        for (int frame : {0, 120}) {
            const ::Testing::WidgetRender render = ::Testing::renderWidget(
                "MacHost", "IconReviewWindow.engaged-round-blue-" + std::to_string(frame), language,
                [&]() -> std::unique_ptr<QWidget> {
                    auto window = std::make_unique<ReviewWindow>(language);
                    window->model.apply({Expression::engaged, TolviShape::round, TolviColor::blue, frame});
                    return window;
                });
            EXPECT_TRUE(render.complete()) << render.problems();
        }
    }
}

}  // namespace
}  // namespace MacHost
