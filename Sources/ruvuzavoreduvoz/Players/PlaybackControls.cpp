#include "ruvuzavoreduvoz/Players/PlaybackControls.hpp"

#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ruvuzavoreduvoz::PlaybackControls {

namespace Text = Platform::Text;

namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view text) {
    return std::find(table.begin(), table.end(), text) != table.end();
}

constexpr std::array<std::string_view, 9> controlWords{
    "播放", "暂停", "播放/暂停", "Play", "Pause", "play", "pause", "Play (k)", "Pause (k)"};
constexpr std::array<std::string_view, 5> pauseWords{"暂停", "Pause", "pause", "Pause (k)", "一時停止 (k)"};
constexpr std::array<std::string_view, 8> playWords{"播放", "Play",   "play",  "Play (k)",
                                                    "播放 (k)", "再生 (k)", "重播", "Replay"};
constexpr std::array<std::string_view, 2> iconClasses{"art-icon-play", "art-icon-pause"};
constexpr std::array<std::string_view, 4> timeLabelClasses{"bpx-player-ctrl-time-label", "ytp-time-display",
                                                           "dplayer-time", "art-time"};
constexpr std::array<std::string_view, 4> currentTimeClasses{"ytp-time-current", "bpx-player-ctrl-time-current",
                                                             "dplayer-ptime", "art-current-time"};
constexpr std::array<std::string_view, 4> durationClasses{"ytp-time-duration", "bpx-player-ctrl-time-duration",
                                                          "dplayer-dtime", "art-duration"};

// A leading number longer than this many significant digits is refused: page text may hold any
// number of digits, and 10^15 seconds is far beyond any media.
constexpr std::size_t maximumSignificantDigits = 15;

const Platform::Regex& clockPattern() {
    static const Platform::Regex pattern = Platform::Regex::compile(
        R"(^\s*\d{1,3}:\d{2}(?::\d{2})?\s*/\s*\d{1,3}:\d{2}(?::\d{2})?\s*$)");
    return pattern;
}

bool isAsciiDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a run of ASCII digits, or nothing when it has more significant digits than allowed.
std::optional<std::int64_t> wholeNumber(std::string_view digits) {
    std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string_view::npos) return 0;
    digits.remove_prefix(firstSignificant);
    if (digits.size() > maximumSignificantDigits) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool hasAny(const std::vector<std::string>& classes, std::span<const std::string_view> table) {
    for (const std::string& name : classes)
        if (std::find(table.begin(), table.end(), name) != table.end()) return true;
    return false;
}

bool hasClass(const std::vector<std::string>& classes, std::string_view name) {
    return std::find(classes.begin(), classes.end(), name) != classes.end();
}

// text, value, title, description and valueDescription, those present, each once.
std::vector<std::string_view> textsOf(const AccessibilityTreeNode& node) {
    std::vector<std::string_view> texts{node.text};
    for (const std::optional<std::string>* field :
         {&node.value, &node.title, &node.description, &node.valueDescription}) {
        if (*field && std::find(texts.begin(), texts.end(), **field) == texts.end()) texts.push_back(**field);
    }
    return texts;
}

// The node's classes with its DOM identifier and its identifier, when present.
bool markersHaveAny(const AccessibilityTreeNode& node, std::span<const std::string_view> table) {
    if (hasAny(node.domClasses, table)) return true;
    for (const std::optional<std::string>* field : {&node.domIdentifier, &node.identifier})
        if (*field && std::find(table.begin(), table.end(), **field) != table.end()) return true;
    return false;
}

bool markersHave(const AccessibilityTreeNode& node, std::string_view marker) {
    const std::array<std::string_view, 1> table{marker};
    return markersHaveAny(node, table);
}

// For each node, the index one past the last node of its subtree.
std::vector<std::size_t> subtreeEnds(std::span<const AccessibilityTreeNode> nodes) {
    std::vector<std::size_t> ends(nodes.size(), nodes.size());
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        while (!stack.empty() && nodes[stack.back()].depth >= nodes[i].depth) {
            ends[stack.back()] = i;
            stack.pop_back();
        }
        stack.push_back(i);
    }
    return ends;
}

std::string joinedStaticTexts(std::span<const AccessibilityTreeNode> nodes) {
    std::string joined;
    for (const AccessibilityTreeNode& node : nodes)
        if (node.role == "AXStaticText") joined += node.text;
    return joined;
}

std::optional<std::int64_t> spokenNumber(std::string_view piece) {
    if (piece.empty() || piece.size() > 6 || !isAsciiDigits(piece)) return std::nullopt;
    return wholeNumber(piece);
}

// "[H Hour(s) ]M Minute(s) S Second(s)" in seconds.
std::optional<double> spokenDuration(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        std::size_t space = text.find(' ', start);
        pieces.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (pieces.size() != 4 && pieces.size() != 6) return std::nullopt;
    std::int64_t hours = 0;
    std::size_t at = 0;
    if (pieces.size() == 6) {
        auto h = spokenNumber(pieces[0]);
        if (!h || (pieces[1] != "Hour" && pieces[1] != "Hours")) return std::nullopt;
        hours = *h;
        at = 2;
    }
    auto minutes = spokenNumber(pieces[at]);
    auto secondsValue = spokenNumber(pieces[at + 2]);
    if (!minutes || (pieces[at + 1] != "Minute" && pieces[at + 1] != "Minutes")) return std::nullopt;
    if (!secondsValue || (pieces[at + 3] != "Second" && pieces[at + 3] != "Seconds")) return std::nullopt;
    if (*secondsValue >= 60) return std::nullopt;
    if (pieces.size() == 6 && *minutes >= 60) return std::nullopt;
    return static_cast<double>(hours * 3600 + *minutes * 60 + *secondsValue);
}

}  // namespace

std::optional<double> seconds(std::string_view text) {
    std::string_view trimmed = Text::trim(text);
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        std::size_t colon = trimmed.find(':', start);
        pieces.push_back(
            trimmed.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!isAsciiDigits(pieces[i])) return std::nullopt;
        auto piece = wholeNumber(pieces[i]);
        if (!piece) return std::nullopt;
        if (i == 0) {
            value = *piece;
            continue;
        }
        if (*piece >= 60) return std::nullopt;
        if (__builtin_mul_overflow(value, 60, &value) || __builtin_add_overflow(value, *piece, &value))
            return std::nullopt;
    }
    return static_cast<double>(value);
}

std::optional<std::pair<double, double>> youtubeClock(std::string_view text) {
    constexpr std::string_view separator = " of ";
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view first = text.substr(0, at);
    std::string_view second = text.substr(at + separator.size());
    if (second.find(separator) != std::string_view::npos) return std::nullopt;
    auto position = spokenDuration(first);
    auto duration = spokenDuration(second);
    if (!position || !duration) return std::nullopt;
    return std::pair{*position, *duration};
}

bool isClockText(std::string_view text) {
    try {
        return clockPattern().isFound(text);
    } catch (const Platform::RegexError&) {
        return false;
    }
}

bool isPlaybackControl(const AccessibilityTreeNode& node) {
    if (node.role == "AXButton" || node.role == "AXCheckBox") {
        if (listed(controlWords, node.text)) return true;
        for (const std::optional<std::string>* field : {&node.title, &node.description})
            if (*field && listed(controlWords, **field)) return true;
        return false;
    }
    if (node.role == "AXGroup") return hasAny(node.domClasses, iconClasses);
    return false;
}

std::set<bool> pauseStates(std::span<const AccessibilityTreeNode> nodes, Player::Family) {
    std::set<bool> states;
    for (const AccessibilityTreeNode& node : nodes) {
        const bool taken = node.role == "AXButton" || (node.role == "AXCheckBox" && isPlaybackControl(node)) ||
                           (node.role == "AXGroup" && markersHaveAny(node, iconClasses));
        if (!taken) continue;
        for (std::string_view text : textsOf(node)) {
            if (listed(pauseWords, text)) states.insert(false);
            if (listed(playWords, text)) states.insert(true);
        }
    }
    return states;
}

std::optional<PlaybackPosition> controls(std::span<const AccessibilityTreeNode> nodes, Player::Family family) {
    std::set<double> positions;
    std::set<double> durations;
    std::set<std::string> clockTexts;
    const std::vector<std::size_t> ends = subtreeEnds(nodes);
    const auto addClock = [&](std::string_view text) { clockTexts.emplace(Text::trim(text)); };

    for (std::size_t g = 0; g < nodes.size(); ++g) {
        const AccessibilityTreeNode& node = nodes[g];
        const auto subtree = nodes.subspan(g + 1, ends[g] - g - 1);

        if (family == Player::Family::videogular && g > 0 && hasClass(node.domClasses, "splash")) {
            const std::size_t e = ends[g];
            if (joinedStaticTexts(subtree) == "/" && e < nodes.size()) {
                const AccessibilityTreeNode& before = nodes[g - 1];
                const AccessibilityTreeNode& after = nodes[e];
                if (before.role == "AXStaticText" && after.role == "AXStaticText" && before.depth == node.depth &&
                    after.depth == node.depth) {
                    auto position = seconds(before.text);
                    auto duration = seconds(after.text);
                    if (position && duration) {
                        positions.insert(*position);
                        durations.insert(*duration);
                    }
                }
            }
        }

        if (hasAny(node.domClasses, timeLabelClasses) ||
            (family == Player::Family::generic && node.role == "AXGroup")) {
            std::string joined = joinedStaticTexts(subtree);
            if (isClockText(joined)) addClock(joined);
        }

        for (std::string_view text : textsOf(node)) {
            if (text.empty()) continue;
            if (family == Player::Family::youtube && node.role == "AXButton" && markersHave(node, "ytp-time-contents"))
                if (auto clock = youtubeClock(text)) {
                    positions.insert(clock->first);
                    durations.insert(clock->second);
                }
            if (isClockText(text)) addClock(text);
            if (markersHaveAny(node, currentTimeClasses))
                if (auto value = seconds(text)) positions.insert(*value);
            if (markersHaveAny(node, durationClasses))
                if (auto value = seconds(text)) durations.insert(*value);
        }
    }

    for (const std::string& clock : clockTexts) {
        std::vector<std::string_view> pieces;
        std::string_view rest = clock;
        for (std::size_t start = 0;;) {
            std::size_t slash = rest.find('/', start);
            std::string_view piece =
                rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            if (!piece.empty()) pieces.push_back(piece);
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
        if (pieces.size() < 2) continue;
        auto position = seconds(pieces[0]);
        auto duration = seconds(pieces[1]);
        if (position && duration) {
            positions.insert(*position);
            durations.insert(*duration);
        }
    }

    if (positions.size() != 1 || durations.size() != 1) return std::nullopt;
    const double position = *positions.begin();
    const double duration = *durations.begin();
    if (!(duration > 0) || position < 0 || position > duration) return std::nullopt;
    const std::set<bool> states = pauseStates(nodes, family);
    if (states.size() == 2) return std::nullopt;
    PlaybackPosition result{position, duration, std::nullopt};
    if (states.size() == 1) result.paused = *states.begin();
    return result;
}

}  // namespace ruvuzavoreduvoz::PlaybackControls
