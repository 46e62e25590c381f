#include "MacHost/FocusReview/DiagnosisInk.hpp"

namespace MacHost::DiagnosisInk {

#define TOLVI_INK(name, light, dark, lightAlpha, darkAlpha)                                  \
    const AdaptiveColor& name() {                                                            \
        static const AdaptiveColor color = PanelStyle::adaptive(light, dark, lightAlpha, darkAlpha); \
        return color;                                                                        \
    }

TOLVI_INK(progress, 0x8A8B62, 0xABAC85, 1, 1)
TOLVI_INK(coral, 0xA9786B, 0xC59C90, 1, 1)
TOLVI_INK(slate, 0x9A8B7C, 0xB5A797, 1, 1)
TOLVI_INK(away, 0x8F7E86, 0xB1A1A8, 1, 1)
TOLVI_INK(gap, 0xA39A90, 0x7D746C, 1, 1)
TOLVI_INK(ink, 0x2E2924, 0xEDE6DD, 1, 1)
TOLVI_INK(muted, 0x7A7066, 0xB3A99E, 1, 1)
TOLVI_INK(faint, 0xA89E93, 0x8A8077, 1, 1)
TOLVI_INK(track, 0x2E2924, 0xEDE6DD, 0.10, 0.12)
TOLVI_INK(surface, 0xF3EEE7, 0x211D1A, 0.55, 0.60)
TOLVI_INK(card, 0xFBF8F3, 0x2D2824, 0.86, 0.88)
TOLVI_INK(chip, 0xF3EEE7, 0x3A332D, 0.90, 0.80)
TOLVI_INK(cardLine, 0x2E2924, 0xEDE6DD, 0.08, 0.10)
TOLVI_INK(window, 0xF3EEE7, 0x211D1A, 1, 1)
TOLVI_INK(rail, 0xEBE5DC, 0x1B1815, 1, 1)

#undef TOLVI_INK

const AdaptiveColor& good() { return progress(); }

AdaptiveColor color(Domain::FocusAnalysis::Attempt::Outcome outcome) {
    using Outcome = Domain::FocusAnalysis::Attempt::Outcome;
    switch (outcome) {
    case Outcome::deepWork:
    case Outcome::pending: return progress();
    case Outcome::judging: return progress().withOpacity(0.45);
    case Outcome::interrupted: return coral();
    case Outcome::short_: return progress().withOpacity(0.55);
    case Outcome::shallow: return slate();
    case Outcome::away: return away();
    case Outcome::unconfirmed: return gap();
    }
    return gap();
}

}  // namespace MacHost::DiagnosisInk
