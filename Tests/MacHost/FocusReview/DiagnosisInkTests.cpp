#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace MacHost {
namespace {

using Outcome = Domain::FocusAnalysis::Attempt::Outcome;

struct InkCase {
    const char* name;
    const AdaptiveColor& (*color)();
    QRgb light;
    double lightAlpha;
    QRgb dark;
    double darkAlpha;
};

void expectResolves(const AdaptiveColor& color, bool dark, QRgb rgb, double alpha) {
    const QColor resolved = color.resolve(dark);
    EXPECT_EQ(resolved.rgb() & 0xFFFFFF, rgb) << (dark ? "dark" : "light");
    EXPECT_NEAR(resolved.alphaF(), alpha, 1e-4) << (dark ? "dark" : "light");
}

TEST(DiagnosisInkTests, EachColourResolvesToItsLightAndDarkValue) {
    const InkCase cases[] = {
        {"progress", DiagnosisInk::progress, 0x8A8B62, 1, 0xABAC85, 1},
        {"coral", DiagnosisInk::coral, 0xA9786B, 1, 0xC59C90, 1},
        {"slate", DiagnosisInk::slate, 0x9A8B7C, 1, 0xB5A797, 1},
        {"away", DiagnosisInk::away, 0x8F7E86, 1, 0xB1A1A8, 1},
        {"gap", DiagnosisInk::gap, 0xA39A90, 1, 0x7D746C, 1},
        {"good", DiagnosisInk::good, 0x8A8B62, 1, 0xABAC85, 1},
        {"ink", DiagnosisInk::ink, 0x2E2924, 1, 0xEDE6DD, 1},
        {"muted", DiagnosisInk::muted, 0x7A7066, 1, 0xB3A99E, 1},
        {"faint", DiagnosisInk::faint, 0xA89E93, 1, 0x8A8077, 1},
        {"track", DiagnosisInk::track, 0x2E2924, 0.10, 0xEDE6DD, 0.12},
        {"surface", DiagnosisInk::surface, 0xF3EEE7, 0.55, 0x211D1A, 0.60},
        {"card", DiagnosisInk::card, 0xFBF8F3, 0.86, 0x2D2824, 0.88},
        {"chip", DiagnosisInk::chip, 0xF3EEE7, 0.90, 0x3A332D, 0.80},
        {"cardLine", DiagnosisInk::cardLine, 0x2E2924, 0.08, 0xEDE6DD, 0.10},
        {"window", DiagnosisInk::window, 0xF3EEE7, 1, 0x211D1A, 1},
        {"rail", DiagnosisInk::rail, 0xEBE5DC, 1, 0x1B1815, 1},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectResolves(c.color(), false, c.light, c.lightAlpha);
        expectResolves(c.color(), true, c.dark, c.darkAlpha);
        // Made once and shared.
        EXPECT_EQ(&c.color(), &c.color());
    }
    EXPECT_EQ(&DiagnosisInk::good(), &DiagnosisInk::progress());
}

TEST(DiagnosisInkTests, OutcomeColours) {
    struct Case {
        Outcome outcome;
        AdaptiveColor expected;
    };
    const AdaptiveColor& progress = DiagnosisInk::progress();
    const Case cases[] = {
        {Outcome::deepWork, progress},
        {Outcome::pending, progress},
        {Outcome::judging, {progress.light, progress.dark, 0.45, 0.45}},
        {Outcome::interrupted, DiagnosisInk::coral()},
        {Outcome::short_, {progress.light, progress.dark, 0.55, 0.55}},
        {Outcome::shallow, DiagnosisInk::slate()},
        {Outcome::away, DiagnosisInk::away()},
        {Outcome::unconfirmed, DiagnosisInk::gap()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        const AdaptiveColor color = DiagnosisInk::color(c.outcome);
        EXPECT_EQ(color.light, c.expected.light);
        EXPECT_EQ(color.dark, c.expected.dark);
        EXPECT_NEAR(color.lightAlpha, c.expected.lightAlpha, 1e-12);
        EXPECT_NEAR(color.darkAlpha, c.expected.darkAlpha, 1e-12);
    }
}

}  // namespace
}  // namespace MacHost
