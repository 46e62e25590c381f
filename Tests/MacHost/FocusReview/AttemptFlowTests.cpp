#include "MacHost/FocusReview/AttemptFlow.hpp"

#include "Localization/PreferenceScope.hpp"
#include "MacHost/FocusReview/DiagnosisPanelModel.hpp"
#include "MacHost/Shell/PanelStyle.hpp"
#include "Support/WidgetRender.hpp"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Outcome = Domain::FocusAnalysis::Attempt::Outcome;

Diagnosis attemptFlowDiagnosisOf(std::initializer_list<Outcome> outcomes) {
    Diagnosis diagnosis;
    for (Outcome outcome : outcomes) {
        Diagnosis::Attempt attempt;
        attempt.outcome = outcome;
        diagnosis.attempts.push_back(attempt);
        ++diagnosis.counts[outcome];
    }
    return diagnosis;
}

Diagnosis fourAttempts() {
    return attemptFlowDiagnosisOf({Outcome::deepWork, Outcome::pending, Outcome::judging, Outcome::interrupted});
}

Diagnosis fourLosses() {
    return attemptFlowDiagnosisOf({Outcome::shallow, Outcome::interrupted, Outcome::interrupted, Outcome::away, Outcome::short_,
                        Outcome::unconfirmed, Outcome::deepWork});
}

QImage paintAt(QWidget& widget, double pixelRatio) {
    QImage image((widget.size() * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

TEST(AttemptFlowTests, SizesItselfByItsWidthFieldAndDrawsItsRealWidth) {
    // The callouts take more rows at 200 than at 501.
    AttemptFlow flow(fourLosses(), 200);
    const AttemptFlowModel narrow(fourLosses(), 200);
    const AttemptFlowModel wide(fourLosses(), 501);
    EXPECT_LT(wide.layout.rows, narrow.layout.rows);
    EXPECT_EQ(flow.sizeHint().height(), static_cast<int>(std::ceil(42 + 6 + narrow.viewHeight)));
    EXPECT_EQ(flow.height(), flow.sizeHint().height());
    flow.resize(501, flow.height());
    EXPECT_EQ(flow.model().layout.rows, wide.layout.rows);
    EXPECT_EQ(flow.model().layout.x2, 497);
    EXPECT_EQ(flow.accessibleName().toStdString(), narrow.accessibilityLabel);
    EXPECT_EQ(flow.accessibleDescription().toStdString(), narrow.accessibilityValue);
}

TEST(AttemptFlowTests, TheDiagramIsDrawnOncePerWidthAndPixelRatio) {
    AttemptFlow flow(fourAttempts(), 374);
    flow.resize(374, flow.height());
    paintAt(flow, 2);
    const qint64 first = flow.canvas().cacheKey();
    EXPECT_EQ(flow.canvas().devicePixelRatio(), 2);
    EXPECT_EQ(flow.canvas().width(), 748);
    paintAt(flow, 2);
    EXPECT_EQ(flow.canvas().cacheKey(), first);
    paintAt(flow, 1);
    EXPECT_NE(flow.canvas().cacheKey(), first);
    EXPECT_EQ(flow.canvas().width(), 374);
    flow.resize(501, flow.height());
    paintAt(flow, 1);
    EXPECT_EQ(flow.canvas().width(), 501);
}

TEST(AttemptFlowTests, TheCanvasDrawsItsBandsWhereTheModelPutsThem) {
    const AttemptFlowModel model(attemptFlowDiagnosisOf({Outcome::interrupted}), 374);
    QImage image(374, static_cast<int>(model.canvasHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        AttemptFlow::drawCanvas(painter, model, false);
    }
    // Inside the demanding band, halfway between stages 1 and 2, and nothing far below it.
    EXPECT_GT(qAlpha(image.pixel(88, 20)), 0);
    EXPECT_EQ(qAlpha(image.pixel(88, 120)), 0);
}

class FlowSheet : public QWidget {
public:
    explicit FlowSheet(const Diagnosis& diagnosis) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(12, 12, 12, 12);
        stack->setSpacing(16);
        for (double width : {374.0, 501.0}) {
            auto* flow = new AttemptFlow(diagnosis, width);
            flow->setFixedWidth(static_cast<int>(width));
            stack->addWidget(flow, 0, Qt::AlignLeft);
        }
    }
};

// The columns of ink in the figures' line (below the stage titles) of a flow painted at `width`,
// on no background: only what the flow draws itself.
std::vector<bool> figureInk(AttemptFlow& flow) {
    QImage image(flow.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    flow.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int top = static_cast<int>(panelType(11, QFont::Normal, 14).lineHeight);
    std::vector<bool> inked(static_cast<std::size_t>(image.width()), false);
    for (int y = top; y < static_cast<int>(AttemptFlow::headingHeight); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40) inked[static_cast<std::size_t>(x)] = true;
    return inked;
}

TEST(AttemptFlowTests, FiguresOfEveryWidthKeepTheirOwnColumnInEveryLanguage) {
    // Pending and judging attempts give the last column a note beside its figure, the longest
    // text the figures' line holds; every attempt passed the demanding stage.
    for (const int attempts : {1, 181, 9999, 99999}) {
        Diagnosis diagnosis;
        diagnosis.attempts.resize(static_cast<std::size_t>(attempts));
        for (std::size_t at = 0; at < diagnosis.attempts.size(); ++at) {
            const Outcome outcome = at % 2 == 0 ? Outcome::pending : Outcome::judging;
            diagnosis.attempts[at].outcome = outcome;
            ++diagnosis.counts[outcome];
        }
        for (const Localization::Language language : Localization::Language::allCases()) {
            SCOPED_TRACE(std::to_string(attempts) + " " + std::string(language.rawValue()));
            LanguageScope scope(language);
            AttemptFlow flow(diagnosis, DiagnosisPanelModel::flowWidth);
            flow.resize(static_cast<int>(DiagnosisPanelModel::flowWidth), flow.height());
            const std::vector<bool> inked = figureInk(flow);
            // The three columns take 0.3, 0.4 and 0.3 of the width: no figure or note crosses a
            // border between them.
            for (const double border : {0.3, 0.7}) {
                const int at = static_cast<int>(border * flow.width());
                for (int x = at - 1; x <= at + 1; ++x)
                    EXPECT_FALSE(inked[static_cast<std::size_t>(x)]) << "ink across the column border at " << x;
            }
        }
    }
}

TEST(AttemptFlowTests, Renders) {
    const struct {
        const char* name;
        Diagnosis diagnosis;
    } sheets[] = {{"AttemptFlowFourAttempts", fourAttempts()}, {"AttemptFlowFourLosses", fourLosses()}};
    for (const auto& sheet : sheets) {
        for (Localization::Language language :
             {Localization::Language::english, Localization::Language::simplifiedChinese}) {
            SCOPED_TRACE(std::string(sheet.name) + " " + std::string(language.rawValue()));
            const ::Testing::WidgetRender render = ::Testing::renderWidget(
                "MacHost", sheet.name, language, [&] { return std::make_unique<FlowSheet>(sheet.diagnosis); });
            EXPECT_TRUE(render.complete()) << render.problems();
            EXPECT_EQ(render.image.devicePixelRatio(), 2);
        }
    }
}

}  // namespace
}  // namespace MacHost
