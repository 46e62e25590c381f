#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
using Family = Player::Family;
using State = Player::State;
using Surface = Player::Surface;

constexpr const char* pageURL = "https://www.youtube.com/watch?v=abc";

struct NodeSpec {
    std::string role;
    std::uint8_t depth = 0;
    std::vector<std::string> classes{};
    std::string text{};
    std::optional<std::string> domIdentifier{};
    std::optional<std::string> url{};
    std::optional<std::string> title{};
};

std::vector<AccessibilityTreeNode> nodes(const std::vector<NodeSpec>& specs) {
    std::vector<AccessibilityTreeNode> result;
    for (const NodeSpec& spec : specs) {
        AccessibilityTreeNode node;
        node.role = spec.role;
        node.depth = spec.depth;
        node.domClasses = spec.classes;
        node.text = spec.text;
        node.domIdentifier = spec.domIdentifier;
        node.url = spec.url;
        node.title = spec.title;
        result.push_back(std::move(node));
    }
    return result;
}

TreeSnapshot snapshot(const std::vector<NodeSpec>& specs, std::optional<std::string> url = pageURL,
                      std::string appID = "com.google.Chrome") {
    TreeSnapshot::Parameters parameters;
    parameters.appName = "Google Chrome";
    parameters.appID = std::move(appID);
    parameters.windowTitle = "Video";
    parameters.browserURL = std::move(url);
    parameters.nodes = nodes(specs);
    return TreeSnapshot(std::move(parameters));
}

// A YouTube watch page: window, web area, the player with its video and controls, then comments.
std::vector<NodeSpec> youtubePage() {
    return {
        {"AXWindow", 0},
        {"AXWebArea", 1, {}, "Video page", std::nullopt, pageURL},
        {"AXGroup", 2, {"html5-video-player"}, "", "movie_player"},
        {"AXVideo", 3, {"html5-main-video"}, "", "vid"},
        {"AXStaticText", 3, {"ytp-time-current"}, "1:05"},
        {"AXStaticText", 3, {"ytp-time-duration"}, "10:00"},
        {"AXButton", 3, {}, "Pause"},
        {"AXStaticText", 2, {}, "Comments"},
    };
}

TEST(PlayerDetection, IneligibleSnapshotsAreEmptyAndIncomplete) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {pageURL, "com.apple.Safari"},
        {std::nullopt, "com.google.Chrome"},
        {"file:///Users/me/movie.html", "com.google.Chrome"},
        {"https:///no-host", "com.google.Chrome"},
        {"HTTPS://www.youtube.com/", "com.google.Chrome"},
        {"not a url", "com.google.Chrome"},
    };
    for (const auto& [url, appID] : cases) {
        EXPECT_EQ(PlayerInspection::inspect(snapshot(youtubePage(), url, appID)), (PlayerInspection{{}, true}))
            << appID << " " << url.value_or("<none>");
    }
}

TEST(PlayerDetection, ReadsTheYoutubePagePlayer) {
    const PlayerInspection inspection = PlayerInspection::inspect(snapshot(youtubePage()));
    ASSERT_EQ(inspection.players.size(), 1u);
    EXPECT_FALSE(inspection.incomplete);
    const Player& player = inspection.players[0];
    EXPECT_EQ(player.family, Family::youtube);
    EXPECT_EQ(player.surface, Surface::page);
    EXPECT_EQ(player.state, State::playing);
    EXPECT_EQ(player.root, 2);
    EXPECT_EQ(player.end, 7);
    EXPECT_EQ(player.position, (PlaybackPosition{65, 600, false}));
    EXPECT_EQ(player.identity, "youtube\nmovie_player\nVideo page\nvid");
    EXPECT_EQ(inspection.pagePlayer(), player);
}

TEST(PlayerDetection, StatesFromAdvertisementsEndsControlsAndTruncation) {
    auto advertisement = youtubePage();
    advertisement[2].classes.push_back("ad-showing");
    auto ended = youtubePage();
    ended[4].text = "10:00";
    auto paused = youtubePage();
    paused[6].text = "Play";
    auto silent = youtubePage();
    silent[6].text = "Volume";

    struct Case {
        const char* name;
        TreeSnapshot snapshot;
        State state;
        std::optional<PlaybackPosition> position;
    };
    std::vector<Case> cases{
        {"advertisement", snapshot(advertisement), State::advertisement, std::nullopt},
        {"ended", snapshot(ended), State::ended, PlaybackPosition{600, 600, false}},
        {"paused", snapshot(paused), State::paused, PlaybackPosition{65, 600, true}},
        {"no control label", snapshot(silent), State::unknown, PlaybackPosition{65, 600, std::nullopt}},
    };
    TreeSnapshot truncated = snapshot(youtubePage());
    truncated.truncated = true;
    cases.push_back({"truncated", truncated, State::unknown, std::nullopt});
    TreeSnapshot pending = snapshot(advertisement);
    pending.retainedWorkPending = true;
    cases.push_back({"advertisement while work is pending", pending, State::advertisement, std::nullopt});

    for (const Case& c : cases) {
        const PlayerInspection inspection = PlayerInspection::inspect(c.snapshot);
        ASSERT_EQ(inspection.players.size(), 1u) << c.name;
        EXPECT_EQ(inspection.players[0].state, c.state) << c.name;
        EXPECT_EQ(inspection.players[0].position, c.position) << c.name;
        EXPECT_EQ(inspection.incomplete, c.snapshot.truncated || c.snapshot.retainedWorkPending) << c.name;
    }
}

TEST(PlayerDetection, EmbeddedPlayersAndThePagePlayer) {
    // Wraps the player of the YouTube page one level deeper, inside `wrapper`.
    const auto wrapped = [](NodeSpec wrapper) {
        auto page = youtubePage();
        for (std::size_t i = 2; i < 7; ++i) page[i].depth += 1;
        page.insert(page.begin() + 2, wrapper);
        return page;
    };
    auto otherFrame = youtubePage();
    otherFrame[1].url = "https://ads.example.com/frame";
    auto homepage = youtubePage();
    homepage[3].classes.push_back("bpx-player-homepage-card");

    const std::pair<const char*, std::vector<NodeSpec>> embedded[] = {
        {"recommendation card", wrapped({"AXGroup", 2, {"video-card"}})},
        {"link", wrapped({"AXLink", 2})},
        {"article", wrapped({"AXArticle", 2})},
        {"frame of another address", otherFrame},
        {"homepage marker below the root", homepage},
    };
    for (const auto& [name, page] : embedded) {
        const PlayerInspection inspection = PlayerInspection::inspect(snapshot(page));
        ASSERT_EQ(inspection.players.size(), 1u) << name;
        EXPECT_EQ(inspection.players[0].surface, Surface::embedded) << name;
        EXPECT_EQ(inspection.pagePlayer(), std::nullopt) << name;
    }

    auto noAddress = youtubePage();
    noAddress[1].url.reset();
    EXPECT_EQ(PlayerInspection::inspect(snapshot(noAddress)).players.at(0).surface, Surface::page);

    auto twoPlayers = youtubePage();
    auto copy = youtubePage();
    twoPlayers.insert(twoPlayers.end(), copy.begin() + 2, copy.begin() + 7);
    const PlayerInspection both = PlayerInspection::inspect(snapshot(twoPlayers));
    EXPECT_EQ(both.players.size(), 2u);
    EXPECT_LT(both.players[0].root, both.players[1].root);
    EXPECT_EQ(both.pagePlayer(), std::nullopt);
}

TEST(PlayerDetection, FamilyRulesAndNesting) {
    const auto families = [](const std::vector<NodeSpec>& page) {
        std::vector<std::pair<Family, std::int64_t>> found;
        for (const Player& player : PlayerInspection::inspect(snapshot(page)).players)
            found.emplace_back(player.family, player.root);
        return found;
    };
    using Found = std::vector<std::pair<Family, std::int64_t>>;
    // An inner YouTube player inside an Artplayer is dropped; the depth jump from 2 to 5 keeps the
    // inner node in the outer subtree.
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 2, {"art-video-player"}}, {"AXGroup", 5, {"html5-video-player"}}}),
              (Found{{Family::artplayer, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {}, "", std::nullopt, std::nullopt, "哔哩哔哩播放器"}}),
              (Found{{Family::bilibili, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"plyr"}}, {"AXStaticText", 2}}), Found{});
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"plyr", "plyr--video"}}}), (Found{{Family::plyr, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"plyr"}}, {"AXVideo", 2}}), (Found{{Family::plyr, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"dplayer"}}, {"AXStaticText", 2}}), Found{});
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"dplayer"}}, {"AXGroup", 2, {"dplayer-video"}}}),
              (Found{{Family::dplayer, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0},
                        {"AXGroup", 1, {"plyr"}, "", "main-player"},
                        {"AXGroup", 2, {"scrubBar"}}}),
              (Found{{Family::videogular, 1}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {"video-container"}}, {"AXGroup", 2, {}, "", "main-player"}}),
              (Found{{Family::videogular, 2}}));
    EXPECT_EQ(families({{"AXWebArea", 0}, {"AXGroup", 1, {}, "", "main-player"}}), Found{});
}

TEST(PlayerDetection, GenericPlayersNeedControlsThatGiveAPosition) {
    const std::vector<NodeSpec> readable{
        {"AXWindow", 0},
        {"AXWebArea", 1, {}, "", std::nullopt, pageURL},
        {"AXGroup", 2, {"custom-player"}},
        {"AXGroup", 3},
        {"AXVideo", 4, {}, "", "clip"},
        {"AXGroup", 3},
        {"AXButton", 4, {}, "Play"},
        {"AXStaticText", 4, {}, "3:07"},
        {"AXStaticText", 4, {}, " / "},
        {"AXStaticText", 4, {}, "12:00"},
    };
    const PlayerInspection inspection = PlayerInspection::inspect(snapshot(readable));
    ASSERT_EQ(inspection.players.size(), 1u);
    const Player& player = inspection.players[0];
    EXPECT_EQ(player.family, Family::generic);
    EXPECT_EQ(player.root, 2);  // the nearest ancestor whose subtree holds the controls
    EXPECT_EQ(player.state, State::paused);
    EXPECT_EQ(player.position, (PlaybackPosition{187, 720, true}));
    EXPECT_EQ(player.identity, "generic\n\n\nclip");

    auto unreadable = readable;
    unreadable[7].text = "live";
    EXPECT_TRUE(PlayerInspection::inspect(snapshot(unreadable)).players.empty());
}

TEST(PlayerDetection, IdentityLines) {
    const std::vector<NodeSpec> bilibili{
        {"AXWebArea", 0, {}, "Bilibili page", std::nullopt, pageURL},
        {"AXGroup", 1, {"bpx-player-container"}},
        {"AXGroup", 2, {"bpx-player-video-area"}, "", "v1"},
        {"AXVideo", 2, {}, "", ""},
        {"AXVideo", 2, {}, "", "v2"},
    };
    EXPECT_EQ(PlayerInspection::inspect(snapshot(bilibili)).players.at(0).identity,
              "bilibili\n\nBilibili page\nv1\nv2");
    auto withoutVideos = bilibili;
    withoutVideos.resize(2);
    EXPECT_EQ(PlayerInspection::inspect(snapshot(withoutVideos)).players.at(0).identity, "bilibili\n\nBilibili page");
}

TEST(PlayerDetection, StoredInspectionIsReadAsItIs) {
    TreeSnapshot page = snapshot(youtubePage());
    EXPECT_EQ(PlaybackPosition::read(page), (PlaybackPosition{65, 600, false}));
    page.players = PlayerInspection{{}, false};
    EXPECT_EQ(page.playerInspection(), (PlayerInspection{{}, false}));
    EXPECT_EQ(PlaybackPosition::read(page), std::nullopt);
}

}  // namespace
