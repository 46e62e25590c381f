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

// Calls `visit` with text, value, title, description and valueDescription, those present, each
// once.
template <class Visit>
void forEachText(const AccessibilityTreeNode& node, Visit visit) {
    std::array<std::string_view, 5> seen{};
    std::size_t count = 0;
    seen[count++] = node.text;
    visit(std::string_view(node.text));
    for (const std::optional<std::string>* field :
         {&node.value, &node.title, &node.description, &node.valueDescription}) {
        if (!*field) continue;
        const std::string_view text = **field;
        if (std::find(seen.begin(), seen.begin() + count, text) != seen.begin() + count) continue;
        seen[count++] = text;
        visit(text);
    }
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

// The longest clock pair without white space: two clocks of "ddd:dd:dd" and the slash.
constexpr std::size_t longestClockPair = 19;

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The static texts of some nodes joined in order, in a short form: every run of white space is one
// space, and once the text holds more other characters than a clock pair can, only that is known.
// The clock pattern's `\s` is the White_Space property and the pieces of a clock are read trimmed
// of it, so the pattern and the readings answer on the short form as on the whole text, while the
// form of a subtree is built from its children's in bounded time.
class JoinedText {
public:
    void append(std::string_view text) {
        for (std::size_t offset = 0; offset < text.size() && !tooLong_;) {
            const char byte = text[offset];
            if (static_cast<unsigned char>(byte) < 0x80) {
                ++offset;
                if (isAsciiWhiteSpace(byte)) {
                    appendSpace();
                } else if (countVisible(1)) {
                    text_.push_back(byte);
                }
                continue;
            }
            const char32_t scalar = Text::nextScalar(text, offset);
            if (Text::isWhiteSpace(scalar)) {
                appendSpace();
            } else if (countVisible(1)) {
                Text::appendScalar(text_, scalar);
            }
        }
    }

    void append(const JoinedText& other) {
        if (tooLong_) return;
        if (other.tooLong_) {
            markTooLong();
            return;
        }
        if (!countVisible(other.visible_)) return;
        std::string_view rest = other.text_;
        if (rest.starts_with(' ') && text_.ends_with(' ')) rest.remove_prefix(1);
        text_ += rest;
    }

    // The short form; nothing once the text is too long to be a clock pair.
    std::optional<std::string_view> text() const {
        if (tooLong_) return std::nullopt;
        return std::string_view(text_);
    }

private:
    void appendSpace() {
        if (!text_.ends_with(' ')) text_.push_back(' ');
    }

    bool countVisible(std::size_t count) {
        visible_ += count;
        if (visible_ <= longestClockPair) return true;
        markTooLong();
        return false;
    }

    void markTooLong() {
        tooLong_ = true;
        text_.clear();
    }

    std::string text_;
    std::size_t visible_ = 0;
    bool tooLong_ = false;
};

// The subtree end and the joined static texts below every node of a depth-first list. Worked out
// from the last node back, so every node's children are done before it.
struct Layout {
    std::vector<std::size_t> ends;
    std::vector<JoinedText> joinedBelow;

    explicit Layout(std::span<const AccessibilityTreeNode> nodes)
        : ends(subtreeEnds(nodes)), joinedBelow(nodes.size()) {
        for (std::size_t i = nodes.size(); i-- > 0;) {
            for (std::size_t child = i + 1; child < ends[i]; child = ends[child]) {
                if (nodes[child].role == "AXStaticText") joinedBelow[i].append(nodes[child].text);
                joinedBelow[i].append(joinedBelow[child]);
            }
        }
    }
};

// What one quantity is read as: nothing yet, one value, or different values.
class Agreement {
public:
    void add(double value) {
        if (state_ == State::none) {
            state_ = State::one;
            value_ = value;
        } else if (state_ == State::one && value_ != value) {
            state_ = State::several;
        }
    }

    void merge(const Agreement& other) {
        if (other.state_ == State::one) add(other.value_);
        if (other.state_ == State::several) state_ = State::several;
    }

    std::optional<double> single() const {
        if (state_ != State::one) return std::nullopt;
        return value_;
    }

private:
    enum class State : std::uint8_t { none, one, several };
    State state_ = State::none;
    double value_ = 0;
};

// The positions, durations and pause states read from some nodes. Readings merge: the reading of
// a list of nodes is the merge of its nodes' readings, in any order.
struct Reading {
    Agreement positions;
    Agreement durations;
    bool offersPlay = false;
    bool offersPause = false;

    void addPair(double position, double duration) {
        positions.add(position);
        durations.add(duration);
    }

    void merge(const Reading& other) {
        positions.merge(other.positions);
        durations.merge(other.durations);
        offersPlay = offersPlay || other.offersPlay;
        offersPause = offersPause || other.offersPause;
    }

    std::optional<PlaybackPosition> playbackPosition() const {
        const std::optional<double> position = positions.single();
        const std::optional<double> duration = durations.single();
        if (!position || !duration) return std::nullopt;
        if (!(*duration > 0) || *position < 0 || *position > *duration) return std::nullopt;
        if (offersPlay && offersPause) return std::nullopt;
        PlaybackPosition result{*position, *duration, std::nullopt};
        if (offersPlay) result.paused = true;
        if (offersPause) result.paused = false;
        return result;
    }
};

// The two clocks of a clock text such as "3:07 / 12:00", when both read.
void readClockText(Reading& reading, std::string_view text) {
    const std::string_view clock = Text::trim(text);
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        std::size_t slash = clock.find('/', start);
        std::string_view piece =
            clock.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (pieces.size() < 2) return;
    auto position = seconds(pieces[0]);
    auto duration = seconds(pieces[1]);
    if (position && duration) reading.addPair(*position, *duration);
}

void readPauseStates(Reading& reading, const AccessibilityTreeNode& node) {
    const bool taken = node.role == "AXButton" || (node.role == "AXCheckBox" && isPlaybackControl(node)) ||
                       (node.role == "AXGroup" && markersHaveAny(node, iconClasses));
    if (!taken) return;
    forEachText(node, [&](std::string_view text) {
        if (listed(pauseWords, text)) reading.offersPause = true;
        if (listed(playWords, text)) reading.offersPlay = true;
    });
}

// What node `g` of `nodes` tells on its own for `family`. Only the videogular time display looks
// at the nodes around it.
void readNode(Reading& reading, std::span<const AccessibilityTreeNode> nodes, std::span<const std::size_t> ends,
              const JoinedText& joinedBelow, std::size_t g, Player::Family family) {
    const AccessibilityTreeNode& node = nodes[g];

    if (family == Player::Family::videogular && g > 0 && hasClass(node.domClasses, "splash")) {
        const std::size_t e = ends[g];
        if (joinedBelow.text() == "/" && e < nodes.size()) {
            const AccessibilityTreeNode& before = nodes[g - 1];
            const AccessibilityTreeNode& after = nodes[e];
            if (before.role == "AXStaticText" && after.role == "AXStaticText" && before.depth == node.depth &&
                after.depth == node.depth) {
                auto position = seconds(before.text);
                auto duration = seconds(after.text);
                if (position && duration) reading.addPair(*position, *duration);
            }
        }
    }

    // Most nodes carry no class and no identifier; they need no look-up in the tables.
    const bool marked = !node.domClasses.empty() || node.domIdentifier || node.identifier;
    if ((marked && hasAny(node.domClasses, timeLabelClasses)) ||
        (family == Player::Family::generic && node.role == "AXGroup")) {
        const std::optional<std::string_view> joined = joinedBelow.text();
        if (joined && isClockText(*joined)) readClockText(reading, *joined);
    }

    const bool spokenClock = marked && family == Player::Family::youtube && node.role == "AXButton" &&
                             markersHave(node, "ytp-time-contents");
    const bool currentTime = marked && markersHaveAny(node, currentTimeClasses);
    const bool duration = marked && markersHaveAny(node, durationClasses);
    forEachText(node, [&](std::string_view text) {
        if (text.empty()) return;
        if (spokenClock)
            if (auto clock = youtubeClock(text)) reading.addPair(clock->first, clock->second);
        if (isClockText(text)) readClockText(reading, text);
        if (currentTime)
            if (auto value = seconds(text)) reading.positions.add(*value);
        if (duration)
            if (auto value = seconds(text)) reading.durations.add(*value);
    });

    readPauseStates(reading, node);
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
    // Most texts hold no slash or no colon; they need no regular expression.
    if (text.find('/') == std::string_view::npos || text.find(':') == std::string_view::npos) return false;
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
    Reading reading;
    for (const AccessibilityTreeNode& node : nodes) readPauseStates(reading, node);
    std::set<bool> states;
    if (reading.offersPause) states.insert(false);
    if (reading.offersPlay) states.insert(true);
    return states;
}

std::optional<PlaybackPosition> controls(std::span<const AccessibilityTreeNode> nodes, Player::Family family) {
    const Layout layout(nodes);
    Reading reading;
    for (std::size_t g = 0; g < nodes.size(); ++g)
        readNode(reading, nodes, layout.ends, layout.joinedBelow[g], g, family);
    return reading.playbackPosition();
}

// What is known of one node's subtree once it is read.
struct SubtreeReadings::Subtree {
    std::optional<PlaybackPosition> below;
    bool controlBelow = false;
    // The node itself included.
    Reading within;
    bool controlWithin = false;
    JoinedText joinedWithin;
};

SubtreeReadings::SubtreeReadings(std::span<const AccessibilityTreeNode> nodes)
    : nodes_(nodes), ends_(subtreeEnds(nodes)), slots_(nodes.size(), unread) {}

SubtreeReadings::~SubtreeReadings() = default;

const std::optional<PlaybackPosition>& SubtreeReadings::below(std::size_t index) {
    return subtrees_[read(index)].below;
}

bool SubtreeReadings::hasControlBelow(std::size_t index) { return subtrees_[read(index)].controlBelow; }

std::size_t SubtreeReadings::read(std::size_t index) {
    if (slots_[index] != unread) return slots_[index];
    // Depths grow strictly from a node to its children, so this recursion is at most 256 deep.
    Subtree subtree;
    Reading reading;
    JoinedText joinedBelow;
    for (std::size_t child = index + 1; child < ends_[index]; child = ends_[child]) {
        const Subtree& part = subtrees_[read(child)];
        reading.merge(part.within);
        subtree.controlBelow = subtree.controlBelow || part.controlWithin;
        joinedBelow.append(part.joinedWithin);
    }
    subtree.below = reading.playbackPosition();
    readNode(reading, nodes_, ends_, joinedBelow, index, Player::Family::generic);
    subtree.within = reading;
    subtree.controlWithin = subtree.controlBelow || isPlaybackControl(nodes_[index]);
    if (nodes_[index].role == "AXStaticText") subtree.joinedWithin.append(nodes_[index].text);
    subtree.joinedWithin.append(joinedBelow);
    subtrees_.push_back(std::move(subtree));
    slots_[index] = subtrees_.size() - 1;
    return slots_[index];
}

}  // namespace ruvuzavoreduvoz::PlaybackControls
