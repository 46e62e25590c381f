#pragma once

#include "ruvuzavoreduvoz/Privacy/UrlPolicy.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz {

// The limits and switches of one walk of a window's accessibility tree. Times are seconds. Fields
// marked "carried" are kept in the record only.
struct TreeWalkerConfig {
    // The most elements one walk visits.
    std::int64_t maxNodes = 5000;
    // The deepest level one walk descends to (at least 40 for code editors).
    std::int64_t maxDepth = 35;
    // The most UTF-8 bytes of element text one walk keeps, over all elements.
    std::int64_t maxTextBytes = 200000;
    // The most characters of element text one walk keeps, over all elements.
    std::int64_t maxTextLength = 50000;
    // Time budget of one walk.
    double timeout = 0.25;
    // When false the snapshot's semantic node list is left empty.
    bool semanticStructure = false;
    // When false the snapshot's application version and executable are left absent.
    bool captureAppIdentity = false;
    bool captureAutomationStructure = false;  // carried
    // The longest a single element read may take (never more than the walk has left, never less
    // than 0.001).
    double elementTimeout = 0.2;
    double walkInterval = 3.0;  // carried
    // Replaces `maxNodes` for this walk.
    std::optional<std::int64_t> maxNodesOverride;
    // Replaces `timeout` for this walk, also where `timeout` caps other budgets.
    std::optional<double> walkTimeoutOverride;
    // Window patterns added, for this walk, to the capture configuration's.
    std::vector<std::string> ignoredWindows;
    std::vector<std::string> includedWindows;
    // Address rules of pages that are not captured.
    std::vector<UrlRule> ignoredURLs;
    // When any is present, only pages under these domains are captured.
    std::vector<DomainRule> includedURLs;
    // A screen rectangle that, when both its width and height are positive, replaces the window's
    // frame as the reference of element and window bounds.
    double monitorX = 0;
    double monitorY = 0;
    double monitorWidth = 0;
    double monitorHeight = 0;
    // Private browser windows are not walked.
    bool ignoreIncognitoWindows = true;
    // Also ask the browser whether the window is private.
    bool enhancedIncognitoDetection = false;
    // Measure the on-screen lines of multi-line texts.
    bool enableLineBounds = true;
    // The most lines measured for one element.
    std::int64_t lineBoundsMaxCallsPerNode = 30;
    // The most line measurements in one walk; a negative value counts as 0.
    std::int64_t lineBoundsMaxCallsPerFrame = 300;
    // Time for line measurement in one walk, capped by the walk's own budget.
    double lineBoundsTimeBudget = 0.4;
    float lineBoundsMinHeightRatio = 1.5f;  // carried

    bool operator==(const TreeWalkerConfig&) const = default;

    // Whether the application named `app` is never walked: password managers and password
    // applications, the system's login window and its screenshot tools.
    static bool excludes(std::string_view app);
};

}  // namespace ruvuzavoreduvoz
