// The playback-position texts of web media players, on any bytes: clock texts ("4:05",
// "1:02:03"), clock pairs ("3:07 / 12:00"), the spoken progress text ("1 Minute 5 Seconds of 10
// Minutes 0 Seconds"), and a small player whose time labels and buttons show the input, in every
// player family. Readings are whole, non-negative seconds; a position lies within its duration.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Players/PlaybackControls.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace Controls = ruvuzavoreduvoz::PlaybackControls;
using ruvuzavoreduvoz::AccessibilityTreeNode;
using ruvuzavoreduvoz::Player;

namespace {

void checkSeconds(std::optional<double> seconds) {
    if (!seconds) return;
    Fuzz::check(std::isfinite(*seconds) && *seconds >= 0 && std::floor(*seconds) == *seconds,
                "a clock reading is whole, non-negative seconds");
}

AccessibilityTreeNode node(std::string role, std::uint8_t depth, std::vector<std::string> classes, std::string text) {
    AccessibilityTreeNode result;
    result.role = std::move(role);
    result.depth = depth;
    result.domClasses = std::move(classes);
    result.text = std::move(text);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::text(data, size);

    checkSeconds(Controls::seconds(input));
    if (auto clock = Controls::youtubeClock(input)) {
        checkSeconds(clock->first);
        checkSeconds(clock->second);
    }
    (void)Controls::isClockText(input);

    // The input's first line as the current time, its second as the duration, the whole as the
    // time display and as a button's label.
    if (!Platform::Text::isValidUtf8(input)) return 0;
    const std::size_t newline = input.find('\n');
    const std::string first(input.substr(0, newline));
    const std::string second(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));
    std::vector<AccessibilityTreeNode> nodes{
        node("AXGroup", 0, {"ytp-time-display", "splash"}, ""),
        node("AXStaticText", 1, {"ytp-time-current", "dplayer-ptime"}, first),
        node("AXStaticText", 1, {}, "/"),
        node("AXStaticText", 1, {"ytp-time-duration", "art-duration"}, second),
        node("AXButton", 1, {"ytp-time-contents"}, std::string(input)),
        node("AXGroup", 1, {}, first),
        node("AXStaticText", 2, {}, second),
    };
    nodes[4].domIdentifier = "ytp-time-contents";
    for (Player::Family family : {Player::Family::artplayer, Player::Family::youtube, Player::Family::bilibili,
                                  Player::Family::plyr, Player::Family::videogular, Player::Family::dplayer,
                                  Player::Family::generic}) {
        for (std::size_t start : {std::size_t{0}, std::size_t{1}}) {
            const auto position = Controls::controls(std::span(nodes).subspan(start), family);
            if (!position) continue;
            Fuzz::check(position->duration > 0, "a playback duration is positive");
            Fuzz::check(position->position >= 0 && position->position <= position->duration,
                        "a playback position lies within the duration");
        }
        (void)Controls::pauseStates(nodes, family);
    }
    return 0;
}
