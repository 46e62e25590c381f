#pragma once

#include "Capture/Records/LocalContext.hpp"

#include "Platform/Foundation/Instant.hpp"
#include "ruvuzavoreduvoz/Events/EventData.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CaptureTest {

// A local context at UTC with the locale "en_US" and a clock the caller reads from `now`.
inline Capture::LocalContext pinnedContext(const Platform::Instant* now, std::string locale = "en_US") {
    return Capture::LocalContext{
        .now = [now] { return *now; },
        .utcOffsetSeconds = [](Platform::Instant) { return 0; },
        .localeIdentifier = [locale = std::move(locale)] { return locale; },
    };
}

// An interface event of `type` at `at` in the scene (appID, windowTitle, windowID).
inline ruvuzavoreduvoz::UiEvent event(ruvuzavoreduvoz::EventType type, double at,
                                      std::optional<std::string> appID = "org.example.Editor",
                                      std::optional<std::string> windowTitle = "Notes",
                                      std::optional<std::string> windowID = "1",
                                      std::optional<ruvuzavoreduvoz::GapCause> gap = std::nullopt) {
    return ruvuzavoreduvoz::UiEvent({
        .timestamp = Platform::Instant(at),
        .data = ruvuzavoreduvoz::EventData(type, std::nullopt, std::nullopt, gap),
        .appName = "Editor",
        .appID = std::move(appID),
        .windowTitle = std::move(windowTitle),
        .windowID = std::move(windowID),
    });
}

// A snapshot of the window (appID, windowTitle, windowID) at `at` with `nodeCount` text nodes.
inline ruvuzavoreduvoz::TreeSnapshot snapshot(double at, std::string appID = "org.example.Editor",
                                              std::string windowTitle = "Notes", std::string windowID = "1",
                                              int nodeCount = 3) {
    std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        nodes.emplace_back(ruvuzavoreduvoz::AccessibilityTreeNode::Parameters{
            .role = i == 0 ? "AXWindow" : "AXStaticText",
            .text = "line " + std::to_string(i),
            .depth = static_cast<std::uint8_t>(i == 0 ? 0 : 1),
        });
    }
    return ruvuzavoreduvoz::TreeSnapshot({
        .timestamp = Platform::Instant(at),
        .appName = "Editor",
        .appID = std::move(appID),
        .windowTitle = std::move(windowTitle),
        .windowID = std::move(windowID),
        .nodes = std::move(nodes),
        .walkDurationMS = 12.5,
    });
}

}  // namespace CaptureTest
