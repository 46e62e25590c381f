#pragma once

// The palette of the focus review and activity pages. Each colour is made once, on first use, and
// resolves per appearance (PanelStyle::isDark).

#include "Domain/FocusAnalysis/FocusAnalysis.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

namespace MacHost::DiagnosisInk {

const AdaptiveColor& progress();  // deep work and progress
const AdaptiveColor& coral();     // interruptions and problems
const AdaptiveColor& slate();     // the shallow-task outcome
const AdaptiveColor& away();      // the away-from-computer outcome
const AdaptiveColor& gap();       // the unconfirmed outcome
const AdaptiveColor& good();      // positive marks: the very colour `progress`
const AdaptiveColor& ink();       // primary text
const AdaptiveColor& muted();     // secondary text, labels and small icons
const AdaptiveColor& faint();     // placeholder icons, empty-state lines
const AdaptiveColor& track();     // loading bars and tracks
const AdaptiveColor& surface();   // the panel's background
const AdaptiveColor& card();      // card, pill and callout backgrounds
const AdaptiveColor& chip();      // badge background
const AdaptiveColor& cardLine();  // hairlines
const AdaptiveColor& window();    // the settings window's background
const AdaptiveColor& rail();      // the settings window's sidebar

// The colour of an attempt's outcome.
AdaptiveColor color(Domain::FocusAnalysis::Attempt::Outcome outcome);

}  // namespace MacHost::DiagnosisInk
