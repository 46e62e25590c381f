#pragma once

#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"
#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"
#include "ruvuzavoreduvoz/Players/Player.hpp"

#include <optional>
#include <cstddef>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Reading where a web media player's playback stands from what its controls expose: time labels
// marked by the players' class names, clock texts such as "1:23 / 4:56", the spoken progress text
// of the YouTube player, and the label of the play or pause button. Everything here is a pure
// function of its arguments and may run on any thread.
namespace ruvuzavoreduvoz::PlaybackControls {

// The position and duration that the nodes of a player's subtree agree on, with the pause state
// when the controls tell it. Absent when the readings disagree, when the duration is not positive,
// when the position lies outside 0...duration, or when the controls contradict each other.
std::optional<PlaybackPosition> controls(std::span<const AccessibilityTreeNode> nodes, Player::Family family);

// The pause states the play and pause controls of `nodes` announce: true where a control offers to
// play, false where it offers to pause. The family does not change the result.
std::set<bool> pauseStates(std::span<const AccessibilityTreeNode> nodes, Player::Family family);

// Whether the node is a play or pause button, check box or icon group.
bool isPlaybackControl(const AccessibilityTreeNode& node);

// The seconds of a clock text such as "4:05" or "1:02:03" (blanks around it are ignored), or
// nothing. The leading number may be long, but one whose value would not fit gives nothing.
std::optional<double> seconds(std::string_view text);

// The position and duration of the YouTube player's spoken progress text, such as "1 Minute 5
// Seconds of 10 Minutes 0 Seconds", or nothing.
std::optional<std::pair<double, double>> youtubeClock(std::string_view text);

// Whether `text` is a clock pair such as "3:07 / 12:00".
bool isClockText(std::string_view text);

// What `controls(subtree, Player::Family::generic)` gives for the subtree below a node of a
// depth-first list (the nodes after it up to the first that is not deeper), and whether that
// subtree holds a playback control. A subtree is read when first asked about, from the readings of
// its children's subtrees, and kept: each node is read at most once however many of its ancestors
// are asked about, and a node nobody asks about is not read at all.
class SubtreeReadings {
public:
    explicit SubtreeReadings(std::span<const AccessibilityTreeNode> nodes);
    ~SubtreeReadings();
    SubtreeReadings(const SubtreeReadings&) = delete;
    SubtreeReadings& operator=(const SubtreeReadings&) = delete;

    // `index` must be below the number of nodes.
    const std::optional<PlaybackPosition>& below(std::size_t index);
    bool hasControlBelow(std::size_t index);

private:
    struct Subtree;
    static constexpr std::size_t unread = static_cast<std::size_t>(-1);

    // The place of the node's subtree in `subtrees_`, read first when it is not there yet.
    std::size_t read(std::size_t index);

    std::span<const AccessibilityTreeNode> nodes_;
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> slots_;
    std::vector<Subtree> subtrees_;
};

}  // namespace ruvuzavoreduvoz::PlaybackControls
