#pragma once

// A large snapshot for benchmarks: 5,000-node windows of mixed-script text.

#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz::benchmarking {

// About `bytes` bytes of text mixing Latin, Cyrillic, Greek, Chinese, Japanese, Arabic, Hindi,
// emoji sequences and combining marks, with spaces, tabs and line breaks between words.
inline std::string mixedScriptText(std::size_t bytes) {
    static const char* const pieces[] = {
        "focus",     "r\u00E9sum\u00E9", "cafe\u0301",   "\u041F\u0440\u0438\u0432\u0435\u0442",
        "\u03BA\u03CC\u03C3\u03BC\u03B5", "\u4F60\u597D\u4E16\u754C", "\u6DF1\u5EA6\u5DE5\u4F5C",
        "\u3053\u3093\u306B\u3061\u306F", "\u0645\u0631\u062D\u0628\u0627", "\u0928\u092E\u0938\u094D\u0924\u0947",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1EB\U0001F1F7", "meeting-notes_v2.txt",
        "https://example.org/watch?v=42", "12:07", "\u2014"};
    static const char* const separators[] = {" ", " ", " ", "\n", "\t", "  ", "\u00A0", "\r\n"};
    std::string text;
    text.reserve(bytes + 64);
    std::size_t i = 0;
    while (text.size() < bytes) {
        text += pieces[(i * 7) % std::size(pieces)];
        text += separators[(i * 3) % std::size(separators)];
        ++i;
    }
    return text;
}

inline TreeSnapshot largeSnapshot(std::size_t count) {
    std::vector<AccessibilityTreeNode> nodes;
    nodes.reserve(count);
    const std::string words = mixedScriptText(40 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // A cut inside a scalar is repaired by the node itself.
        AccessibilityTreeNode node({
            .role = i % 5 == 0 ? "AXGroup" : "AXStaticText",
            .text = words.substr((i * 40) % (words.size() - 64), 32),
            .depth = static_cast<std::uint8_t>(i % 30),
            .bounds = NodeBounds{0.125f, static_cast<float>(i) / static_cast<float>(count), 0.5f, 0.01f},
            .onScreen = i % 7 != 0,
            .domClasses = i % 3 == 0 ? std::vector<std::string>{"message", "message--own"} : std::vector<std::string>{},
        });
        nodes.push_back(std::move(node));
    }
    return TreeSnapshot({
        .timestamp = Platform::Instant(726000000.25),
        .appName = "Browser",
        .appID = "com.google.Chrome",
        .windowTitle = "A long page",
        .windowID = "4242",
        .nodes = std::move(nodes),
        .browserURL = "https://example.org/article",
        .focusedNode = 17,
        .truncated = false,
        .walkDurationMS = 180.5,
    });
}

}  // namespace ruvuzavoreduvoz::benchmarking
