#include <limits>

#include <gtest/gtest.h>

#include "ruvuzavoreduvoz/JsonTestSupport.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"

namespace ruvuzavoreduvoz {
namespace {
using testing::keysOf;

template <typename T>
T playerRoundTrip(const T& value) {
    return T::fromJson(Platform::Json::parse(Platform::Json::dump(value.toJson())));
}

TEST(PlayerTests, RecordsRoundTripAndLeaveOutAbsentOptionals) {
    Player bare{Player::Family::bilibili, Player::State::advertisement, Player::Surface::embedded, 3, 9,
                "bilibili\nmain\n\u54d4\u54e9", std::nullopt};
    EXPECT_EQ(keysOf(bare.toJson()), (std::set<std::string>{"family", "state", "surface", "root", "end", "identity"}));
    EXPECT_EQ(playerRoundTrip(bare), bare);

    Player positioned = bare;
    positioned.position = PlaybackPosition{12.5, 600, std::nullopt};
    EXPECT_EQ(keysOf(positioned.toJson()["position"]), (std::set<std::string>{"position", "duration"}));
    EXPECT_EQ(playerRoundTrip(positioned), positioned);
    EXPECT_NE(positioned, bare);

    PlayerInspection empty{{}, true};
    EXPECT_EQ(empty.toJson(), (nlohmann::json{{"players", nlohmann::json::array()}, {"incomplete", true}}));
    EXPECT_EQ(playerRoundTrip(empty), empty);
    PlayerInspection two{{bare, positioned}, false};
    EXPECT_EQ(playerRoundTrip(two), two);
}

TEST(PlayerTests, RawValuesAreExact) {
    const std::pair<Player::Family, const char*> families[] = {
        {Player::Family::artplayer, "artplayer"}, {Player::Family::youtube, "youtube"},
        {Player::Family::bilibili, "bilibili"},   {Player::Family::plyr, "plyr"},
        {Player::Family::videogular, "videogular"}, {Player::Family::dplayer, "dplayer"},
        {Player::Family::generic, "generic"},
    };
    for (const auto& [family, form] : families) {
        EXPECT_EQ(text(family), form);
        EXPECT_EQ(playerFamily(form), family);
    }
    for (const char* form : {"unknown", "playing", "paused", "ended", "advertisement"}) {
        EXPECT_EQ(text(*playerState(form)), form);
    }
    EXPECT_EQ(text(*playerSurface("page")), "page");
    EXPECT_EQ(text(*playerSurface("embedded")), "embedded");

    const auto base = Player{Player::Family::plyr, Player::State::paused, Player::Surface::page, 0, 1, "p", {}}.toJson();
    struct Bad {
        const char* key;
        nlohmann::json value;
    };
    const Bad bad[] = {{"family", "YouTube"}, {"family", "vimeo"}, {"state", "Playing"}, {"surface", "frame"},
                       {"root", "0"},         {"end", 1.5},        {"identity", nullptr}, {"position", {{"position", 1}}}};
    for (const auto& b : bad) {
        auto json = base;
        json[b.key] = b.value;
        EXPECT_THROW(Player::fromJson(json), Platform::DecodingError) << b.key << " " << b.value;
    }
    auto noIncomplete = PlayerInspection{}.toJson();
    noIncomplete.erase("incomplete");
    EXPECT_THROW(PlayerInspection::fromJson(noIncomplete), Platform::DecodingError);
}

TEST(PlayerTests, PlaybackPositionPausedMayBeNull) {
    const auto read = PlaybackPosition::fromJson({{"position", 1}, {"duration", 2}, {"paused", nullptr}});
    EXPECT_EQ(read, (PlaybackPosition{1, 2, std::nullopt}));
    EXPECT_EQ(playerRoundTrip(PlaybackPosition{0, 10, true}), (PlaybackPosition{0, 10, true}));
    EXPECT_THROW(PlaybackPosition::fromJson({{"position", 1}}), Platform::DecodingError);
    EXPECT_THROW((PlaybackPosition{std::numeric_limits<double>::quiet_NaN(), 1, {}}.toJson()), Platform::EncodingError);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
