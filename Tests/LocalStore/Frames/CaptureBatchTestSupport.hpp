#pragma once

#include "Capture/Records/CaptureBatch.hpp"
#include "ruvuzavoreduvoz/Events/UiEvent.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace LocalStore::Testing {

// The instant every test batch is captured at unless it says otherwise: whole seconds, so that
// sums and differences in both epochs are exact.
inline constexpr Platform::Instant capturedAt{700000000.0};

inline ruvuzavoreduvoz::AccessibilityTreeNode nodeOf(std::string role, std::string text,
                                                     std::optional<bool> onScreen = std::nullopt) {
    ruvuzavoreduvoz::AccessibilityTreeNode node;
    node.role = std::move(role);
    node.text = std::move(text);
    node.onScreen = onScreen;
    return node;
}

// A snapshot of the editor's window "Report" (id "w1"), with `nodes`.
inline ruvuzavoreduvoz::TreeSnapshot snapshotOf(std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes) {
    return ruvuzavoreduvoz::TreeSnapshot(ruvuzavoreduvoz::TreeSnapshot::Parameters{
        .timestamp = capturedAt,
        .appName = "Editor",
        .appID = "org.example.editor",
        .windowTitle = "Report",
        .windowID = "w1",
        .nodes = std::move(nodes),
        .browserURL = std::nullopt,
        .documentPath = "/home/user/report.txt",
        .appVersion = "3.1",
        .executable = "editor",
        .focusedNode = std::nullopt,
        .truncated = false,
        .walkDurationMS = 12.5,
        .sourceWindowTitle = std::nullopt,
    });
}

// A click in the given scene, `seconds` before the capture.
inline ruvuzavoreduvoz::UiEvent eventIn(std::optional<std::string> appID, std::optional<std::string> windowTitle,
                                        std::optional<std::string> windowID, double seconds = 1,
                                        std::optional<std::string> browserURL = std::nullopt) {
    ruvuzavoreduvoz::EventData click;
    click.eventType = ruvuzavoreduvoz::EventType::click;
    click.x = 4;
    click.y = 5;
    return ruvuzavoreduvoz::UiEvent({.timestamp = capturedAt - seconds,
                                     .relativeMS = 0,
                                     .data = click,
                                     .appName = std::nullopt,
                                     .appID = std::move(appID),
                                     .windowTitle = std::move(windowTitle),
                                     .browserURL = std::move(browserURL),
                                     .element = std::nullopt,
                                     .windowID = std::move(windowID)});
}

// A click in the snapshot's window.
inline ruvuzavoreduvoz::UiEvent editorEvent(double seconds = 1) {
    return eventIn("org.example.editor", "Report", "w1", seconds);
}

// A batch captured at `at` (valid three seconds), with a fresh id and nothing else.
inline Capture::CaptureBatch batchAt(Platform::Instant at = capturedAt) {
    Capture::CaptureBatch batch;
    batch.id = Platform::Uuid::v4();
    batch.capturedAt = at;
    batch.validThrough = at + 3;
    batch.utcOffsetMinutes = 60;
    batch.localeHint = "en_GB";
    return batch;
}

inline Capture::CaptureBatch snapshotBatch(std::vector<ruvuzavoreduvoz::AccessibilityTreeNode> nodes,
                                           Platform::Instant at = capturedAt) {
    Capture::CaptureBatch batch = batchAt(at);
    batch.snapshot = snapshotOf(std::move(nodes));
    return batch;
}

inline Capture::CaptureBatch withEvents(Capture::CaptureBatch batch, std::vector<ruvuzavoreduvoz::UiEvent> events) {
    batch.events = std::move(events);
    return batch;
}

// Letters and digits that DEFLATE cannot shrink much.
inline std::string noise(std::size_t length, std::uint32_t seed) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 random(seed);
    std::string text(length, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    return text;
}

}  // namespace LocalStore::Testing
