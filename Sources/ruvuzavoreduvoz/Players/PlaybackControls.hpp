#pragma once

#include "ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.hpp"
#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"
#include "ruvuzavoreduvoz/Players/Player.hpp"

#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>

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

}  // namespace ruvuzavoreduvoz::PlaybackControls
