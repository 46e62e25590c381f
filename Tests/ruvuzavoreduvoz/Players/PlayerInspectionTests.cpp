#include "ruvuzavoreduvoz/Players/PlaybackControls.hpp"
#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Regex.hpp"
#include "Platform/Foundation/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <span>

namespace {

using namespace ruvuzavoreduvoz;
using Family = Player::Family;
using State = Player::State;
using Surface = Player::Surface;

constexpr const char* pageURL = "https://www.youtube.com/watch?v=abc";

struct PlayerInspectionNodeSpec {
    std::string role;
    std::uint8_t depth = 0;
    std::vector<std::string> classes{};
    std::string text{};
    std::optional<std::string> domIdentifier{};
    std::optional<std::string> url{};
    std::optional<std::string> title{};
};

std::vector<AccessibilityTreeNode> nodes(const std::vector<PlayerInspectionNodeSpec>& specs) {
    std::vector<AccessibilityTreeNode> result;
    for (const PlayerInspectionNodeSpec& spec : specs) {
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

TreeSnapshot snapshot(const std::vector<PlayerInspectionNodeSpec>& specs, std::optional<std::string> url = pageURL,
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
std::vector<PlayerInspectionNodeSpec> youtubePage() {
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
    const auto wrapped = [](PlayerInspectionNodeSpec wrapper) {
        auto page = youtubePage();
        for (std::size_t i = 2; i < 7; ++i) page[i].depth += 1;
        page.insert(page.begin() + 2, wrapper);
        return page;
    };
    auto otherFrame = youtubePage();
    otherFrame[1].url = "https://ads.example.com/frame";
    auto homepage = youtubePage();
    homepage[3].classes.push_back("bpx-player-homepage-card");

    const std::pair<const char*, std::vector<PlayerInspectionNodeSpec>> embedded[] = {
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
    const auto families = [](const std::vector<PlayerInspectionNodeSpec>& page) {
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
    const std::vector<PlayerInspectionNodeSpec> readable{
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
    const std::vector<PlayerInspectionNodeSpec> bilibili{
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

// ---- Agreement with the direct reading ----
//
// The direct reading below asks every question anew: a player's controls are read over the whole
// subtree of each ancestor of each video, and the static texts below every group are joined anew.
// It is slow on large pages but plainly right, so the inspection must give exactly its answers.
namespace reference {

namespace Controls = PlaybackControls;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view text) {
    return std::find(table.begin(), table.end(), text) != table.end();
}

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
constexpr std::array<std::string_view, 6> videoClasses{"art-video",          "html5-main-video", "bpx-player-video-area",
                                                       "plyr__video-wrapper", "dplayer-video",   "video-element"};
constexpr std::array<std::string_view, 4> embeddingClasses{"bili-video-card", "video-card", "recommendation",
                                                           "article-content"};
constexpr std::array<std::string_view, 2> advertisementClasses{"ad-showing", "ad-interrupting"};

bool isClockText(std::string_view text) {
    static const Platform::Regex pattern = Platform::Regex::compile(
        R"(^\s*\d{1,3}:\d{2}(?::\d{2})?\s*/\s*\d{1,3}:\d{2}(?::\d{2})?\s*$)");
    return pattern.isFound(text);
}

template <class Table>
bool hasAny(const std::vector<std::string>& classes, const Table& table) {
    for (const std::string& name : classes)
        if (std::find(table.begin(), table.end(), name) != table.end()) return true;
    return false;
}

bool hasClass(const std::vector<std::string>& classes, std::string_view name) {
    return std::find(classes.begin(), classes.end(), name) != classes.end();
}

std::vector<std::string_view> textsOf(const AccessibilityTreeNode& node) {
    std::vector<std::string_view> texts{node.text};
    for (const std::optional<std::string>* field :
         {&node.value, &node.title, &node.description, &node.valueDescription}) {
        if (*field && std::find(texts.begin(), texts.end(), **field) == texts.end()) texts.push_back(**field);
    }
    return texts;
}

template <class Table>
bool markersHaveAny(const AccessibilityTreeNode& node, const Table& table) {
    if (hasAny(node.domClasses, table)) return true;
    for (const std::optional<std::string>* field : {&node.domIdentifier, &node.identifier})
        if (*field && std::find(table.begin(), table.end(), **field) != table.end()) return true;
    return false;
}

std::vector<std::size_t> subtreeEnds(std::span<const AccessibilityTreeNode> nodes) {
    std::vector<std::size_t> ends(nodes.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j)
            if (nodes[j].depth <= nodes[i].depth) {
                ends[i] = j;
                break;
            }
    return ends;
}

std::string joinedStaticTexts(std::span<const AccessibilityTreeNode> nodes) {
    std::string joined;
    for (const AccessibilityTreeNode& node : nodes)
        if (node.role == "AXStaticText") joined += node.text;
    return joined;
}

std::set<bool> pauseStates(std::span<const AccessibilityTreeNode> nodes) {
    std::set<bool> states;
    for (const AccessibilityTreeNode& node : nodes) {
        const bool taken = node.role == "AXButton" || (node.role == "AXCheckBox" && Controls::isPlaybackControl(node)) ||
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
    const auto addClock = [&](std::string_view text) { clockTexts.emplace(Platform::Text::trim(text)); };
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
                    auto position = Controls::seconds(before.text);
                    auto duration = Controls::seconds(after.text);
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
            const std::array<std::string_view, 1> contents{"ytp-time-contents"};
            if (family == Player::Family::youtube && node.role == "AXButton" && markersHaveAny(node, contents))
                if (auto clock = Controls::youtubeClock(text)) {
                    positions.insert(clock->first);
                    durations.insert(clock->second);
                }
            if (isClockText(text)) addClock(text);
            if (markersHaveAny(node, currentTimeClasses))
                if (auto value = Controls::seconds(text)) positions.insert(*value);
            if (markersHaveAny(node, durationClasses))
                if (auto value = Controls::seconds(text)) durations.insert(*value);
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
        auto position = Controls::seconds(pieces[0]);
        auto duration = Controls::seconds(pieces[1]);
        if (position && duration) {
            positions.insert(*position);
            durations.insert(*duration);
        }
    }
    if (positions.size() != 1 || durations.size() != 1) return std::nullopt;
    const double position = *positions.begin();
    const double duration = *durations.begin();
    if (!(duration > 0) || position < 0 || position > duration) return std::nullopt;
    const std::set<bool> states = pauseStates(nodes);
    if (states.size() == 2) return std::nullopt;
    PlaybackPosition result{position, duration, std::nullopt};
    if (states.size() == 1) result.paused = *states.begin();
    return result;
}

bool isVideo(const AccessibilityTreeNode& node) {
    return node.role == "AXVideo" || node.role == "video" ||
           (node.roleDescription && Platform::Text::lowercased(*node.roleDescription) == "video") ||
           hasAny(node.domClasses, videoClasses);
}

struct Candidate {
    std::size_t root;
    Player::Family family;
};

// Only for snapshots of an http or https page in Google Chrome.
class Inspection {
public:
    explicit Inspection(const TreeSnapshot& snapshot) : snapshot_(snapshot), nodes_(snapshot.nodes) {
        end_ = subtreeEnds(nodes_);
        parent_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            for (std::size_t a = i; a-- > 0;)
                if (nodes_[a].depth < nodes_[i].depth) {
                    if (end_[a] > i) parent_[i] = a;
                    break;
                }
    }

    PlayerInspection run() {
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (auto family = familyOf(i)) candidates.push_back({i, *family});
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (!isVideo(nodes_[i])) continue;
            bool covered = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                return c.root <= i && i < end_[c.root];
            });
            if (covered) continue;
            for (auto a = parent_[i]; a; a = parent_[*a]) {
                const AccessibilityTreeNode& ancestor = nodes_[*a];
                if (ancestor.role == "AXWebArea" || ancestor.role == "AXWindow") continue;
                auto nodes = subtree(*a);
                if (std::none_of(nodes.begin(), nodes.end(), Controls::isPlaybackControl)) continue;
                if (controls(nodes, Player::Family::generic)) {
                    candidates.push_back({*a, Player::Family::generic});
                    break;
                }
            }
        }
        std::vector<Candidate> outermost;
        for (const Candidate& candidate : candidates) {
            bool nested = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& other) {
                return other.root < candidate.root && candidate.root < end_[other.root];
            });
            if (!nested) outermost.push_back(candidate);
        }
        std::sort(outermost.begin(), outermost.end(),
                  [](const Candidate& a, const Candidate& b) { return a.root < b.root; });
        PlayerInspection result;
        result.incomplete = snapshot_.truncated || snapshot_.retainedWorkPending;
        for (const Candidate& candidate : outermost) result.players.push_back(player(candidate, result.incomplete));
        return result;
    }

private:
    std::span<const AccessibilityTreeNode> subtree(std::size_t i) const {
        return std::span<const AccessibilityTreeNode>(nodes_).subspan(i + 1, end_[i] - i - 1);
    }

    template <class Test>
    bool anyInSubtree(std::size_t i, Test test) const {
        auto nodes = subtree(i);
        return std::any_of(nodes.begin(), nodes.end(), test);
    }

    template <class Test>
    bool anyAncestor(std::size_t i, Test test) const {
        for (auto a = parent_[i]; a; a = parent_[*a])
            if (test(nodes_[*a])) return true;
        return false;
    }

    std::optional<std::size_t> webArea(std::size_t i) const {
        for (auto a = parent_[i]; a; a = parent_[*a])
            if (nodes_[*a].role == "AXWebArea") return a;
        return std::nullopt;
    }

    std::optional<Player::Family> familyOf(std::size_t i) const {
        const AccessibilityTreeNode& node = nodes_[i];
        const auto& classes = node.domClasses;
        if (hasClass(classes, "art-video-player")) return Player::Family::artplayer;
        if (hasClass(classes, "html5-video-player")) return Player::Family::youtube;
        if (hasClass(classes, "bpx-player-container")) return Player::Family::bilibili;
        constexpr std::string_view bilibiliTitle = "哔哩哔哩播放器";
        if (node.title == bilibiliTitle || node.description == bilibiliTitle) return Player::Family::bilibili;
        if (hasClass(classes, "plyr") && (hasClass(classes, "plyr--video") || anyInSubtree(i, isVideo)))
            return Player::Family::plyr;
        if (hasClass(classes, "dplayer") && anyInSubtree(i, isVideo)) return Player::Family::dplayer;
        if (node.domIdentifier == "main-player" &&
            (anyAncestor(i, [](const auto& a) { return hasClass(a.domClasses, "video-container"); }) ||
             anyInSubtree(i, [](const auto& d) { return hasClass(d.domClasses, "scrubBar"); })))
            return Player::Family::videogular;
        return std::nullopt;
    }

    Player player(const Candidate& candidate, bool incomplete) const {
        const std::size_t root = candidate.root;
        Player result;
        result.family = candidate.family;
        result.root = static_cast<std::int64_t>(root);
        result.end = static_cast<std::int64_t>(end_[root]);

        const bool homepage = anyInSubtree(root, [](const AccessibilityTreeNode& node) {
            return std::any_of(node.domClasses.begin(), node.domClasses.end(),
                               [](const std::string& name) { return name.starts_with("bpx-player-homepage-"); });
        });
        const bool embedding = anyAncestor(root, [](const AccessibilityTreeNode& a) {
            return a.role == "AXArticle" || a.role == "AXLink" || hasAny(a.domClasses, embeddingClasses);
        });
        const auto area = webArea(root);
        if (homepage || embedding) {
            result.surface = Player::Surface::embedded;
        } else if (!area || !nodes_[*area].url) {
            result.surface = Player::Surface::page;
        } else {
            result.surface = nodes_[*area].url == snapshot_.browserURL ? Player::Surface::page : Player::Surface::embedded;
        }

        result.identity = std::string(text(candidate.family)) + "\n" + nodes_[root].domIdentifier.value_or("") + "\n";
        if (area) result.identity += nodes_[*area].text;
        for (const AccessibilityTreeNode& node : subtree(root))
            if (isVideo(node) && node.domIdentifier && !node.domIdentifier->empty())
                result.identity += "\n" + *node.domIdentifier;

        const bool advertisement = hasAny(nodes_[root].domClasses, advertisementClasses) ||
                                   anyInSubtree(root, [](const auto& n) { return hasAny(n.domClasses, advertisementClasses); });
        if (advertisement) {
            result.state = Player::State::advertisement;
        } else if (incomplete) {
            result.state = Player::State::unknown;
        } else {
            result.position = controls(subtree(root), candidate.family);
            const std::set<bool> states = pauseStates(subtree(root));
            if (result.position && result.position->position >= result.position->duration) {
                result.state = Player::State::ended;
            } else if (states == std::set<bool>{true}) {
                result.state = Player::State::paused;
            } else if (states == std::set<bool>{false}) {
                result.state = Player::State::playing;
            } else {
                result.state = Player::State::unknown;
            }
        }
        return result;
    }

    const TreeSnapshot& snapshot_;
    const std::vector<AccessibilityTreeNode>& nodes_;
    std::vector<std::size_t> end_;
    std::vector<std::optional<std::size_t>> parent_;
};

}  // namespace reference

// Random pages of nested groups and video cards, built from the pieces the readings look for:
// clock texts whole and in pieces, white space of every kind, playback buttons, time label
// classes, the markers of every player family, embeddings, frames and uneven depth steps.
class PageGenerator {
public:
    explicit PageGenerator(std::uint32_t seed) : random_(seed) {}

    TreeSnapshot page(std::size_t size) {
        nodes_.clear();
        add("AXWindow", 0);
        add("AXWebArea", 1, {}, "Page");
        nodes_.back().url = pick<std::optional<std::string>>({pageURL, pageURL, std::nullopt, "https://frame.example/"});
        while (nodes_.size() < size) block(2, 4);
        TreeSnapshot::Parameters parameters;
        parameters.appName = "Google Chrome";
        parameters.appID = "com.google.Chrome";
        parameters.windowTitle = "Video";
        parameters.browserURL = pageURL;
        parameters.nodes = nodes_;
        TreeSnapshot result(std::move(parameters));
        result.truncated = chance(10);
        return result;
    }

private:
    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

    template <class T>
    T pick(std::initializer_list<T> items) {
        const auto at = std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random_);
        return *(items.begin() + static_cast<std::ptrdiff_t>(at));
    }

    AccessibilityTreeNode& add(std::string role, std::size_t depth, std::vector<std::string> classes = {},
                               std::string text = {}) {
        AccessibilityTreeNode node;
        node.role = std::move(role);
        node.depth = static_cast<std::uint8_t>(std::min<std::size_t>(depth, 250));
        node.domClasses = std::move(classes);
        node.text = std::move(text);
        nodes_.push_back(std::move(node));
        return nodes_.back();
    }

    std::string clockPiece() {
        return pick<std::string>({"0:03", "0:30", "1:05", "10:00", "3:07", "12:00", "1:00:00", "0:00", "5:00",
                                  "4:00", "9:99", "1:0", "\u0663:\u0660\u0667", "live", "1234:00", "100:00:00",
                                  "999:59:59", "0:00:00"});
    }

    std::string space() {
        return pick<std::string>({"", " ", "  ", "\u00a0", "\u0085", "\u000b", "\r\n", "\u2028", "\t", " \u3000 ",
                                  "\u0085\u0085", "\n\n"});
    }

    std::string staticText() {
        switch (std::uniform_int_distribution<int>(0, 7)(random_)) {
            case 0: return clockPiece();
            case 1: return space() + "/" + space();
            case 2: return space();
            case 3: return clockPiece() + space() + "/" + space() + clockPiece();
            case 4: return pick<std::string>({"Channel", "Recommended video", "x", ":", "/", "a/b:c", "1 / 2"});
            default: return space() + clockPiece() + space();
        }
    }

    std::vector<std::string> classes() {
        std::vector<std::string> result;
        if (chance(70)) return result;
        result.push_back(pick<std::string>({"video-card", "preview", "ytp-time-current", "ytp-time-duration",
                                            "dplayer-time", "art-time", "ytp-time-display", "splash", "art-icon-play",
                                            "art-icon-pause", "recommendation", "video-element", "scrubBar",
                                            "video-container", "ad-showing", "bpx-player-homepage-card",
                                            "dplayer-ptime", "art-duration", "plyr--video"}));
        if (chance(8))
            result.push_back(pick<std::string>({"html5-video-player", "art-video-player", "bpx-player-container",
                                                "plyr", "dplayer"}));
        return result;
    }

    // A run of siblings at `depth`, some of them groups with their own children.
    void block(std::size_t depth, int levels) {
        const int count = std::uniform_int_distribution<int>(1, 5)(random_);
        for (int n = 0; n < count; ++n) {
            const std::size_t at = depth + (chance(5) ? 2 : 0);
            switch (std::uniform_int_distribution<int>(0, 10)(random_)) {
                case 0:
                case 1: {
                    AccessibilityTreeNode& node = add("AXStaticText", at, classes(), staticText());
                    if (chance(10)) node.value = staticText();
                    break;
                }
                case 2: {
                    AccessibilityTreeNode& node =
                        add(pick<std::string>({"AXButton", "AXButton", "AXCheckBox"}), at, classes(),
                            pick<std::string>({"Play", "Pause", "Replay", "播放", "Volume", "Pause (k)", ""}));
                    if (chance(20)) node.title = pick<std::string>({"Play (k)", "Pause", "Settings"});
                    if (chance(5)) {
                        node.domIdentifier = "ytp-time-contents";
                        node.description = "1 Minute 5 Seconds of 10 Minutes 0 Seconds";
                    }
                    break;
                }
                case 3: {
                    AccessibilityTreeNode& node =
                        add(pick<std::string>({"AXVideo", "AXVideo", "video", "AXGroup"}), at, classes());
                    if (node.role == "AXGroup") node.roleDescription = "Video";
                    if (chance(50)) node.domIdentifier = pick<std::string>({"clip", "", "main-player"});
                    break;
                }
                case 4: {
                    // A video card: the video, then its controls in a group of their own.
                    add("AXGroup", at, chance(50) ? std::vector<std::string>{"video-card"} : classes());
                    add("AXVideo", at + 1);
                    add("AXGroup", at + 1, classes());
                    add("AXButton", at + 2, {}, pick<std::string>({"Play", "Pause"}));
                    add("AXStaticText", at + 2, {}, clockPiece());
                    add("AXStaticText", at + 2, {}, space() + "/" + space());
                    add("AXStaticText", at + 2, {}, clockPiece());
                    break;
                }
                case 5: {
                    // A time display split around a group that holds the slash.
                    add("AXStaticText", at, {}, clockPiece());
                    add("AXGroup", at, {"splash"});
                    add("AXStaticText", at + 1, {}, pick<std::string>({"/", "/", " / ", "//", ""}));
                    if (chance(20)) add("AXStaticText", at + 1, {}, "/");
                    add(pick<std::string>({"AXStaticText", "AXStaticText", "AXGroup"}), at + (chance(20) ? 1 : 0), {},
                        clockPiece());
                    break;
                }
                default: {
                    AccessibilityTreeNode& node = add(
                        pick<std::string>({"AXGroup", "AXGroup", "AXGroup", "AXLink", "AXArticle", "AXWebArea"}), at,
                        classes());
                    if (node.role == "AXWebArea") node.url = pick<std::string>({pageURL, "https://frame.example/"});
                    if (chance(5)) node.domIdentifier = "main-player";
                    if (levels > 0) block(at + 1, levels - 1);
                }
            }
        }
    }

    std::mt19937 random_;
    std::vector<AccessibilityTreeNode> nodes_;
};

TEST(PlayerDetection, AgreesWithTheDirectReadingOnGeneratedPages) {
    std::size_t players = 0;
    std::size_t genericWithPosition = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        PageGenerator generator(seed);
        const TreeSnapshot page = generator.page(20 + seed % 150);
        const PlayerInspection expected = reference::Inspection(page).run();
        const PlayerInspection actual = PlayerInspection::inspect(page);
        EXPECT_EQ(actual.toJson().dump(), expected.toJson().dump());
        EXPECT_EQ(actual, expected);
        players += expected.players.size();
        for (const Player& player : expected.players)
            if (player.family == Family::generic && player.position) ++genericWithPosition;
    }
    // The pages hold what the comparison is about.
    EXPECT_GT(players, 300u);
    EXPECT_GT(genericWithPosition, 100u);
}

TEST(PlaybackControls, AgreesWithTheDirectReadingOnEverySubtree) {
    const Family families[] = {Family::artplayer, Family::youtube,    Family::bilibili, Family::plyr,
                               Family::videogular, Family::dplayer, Family::generic};
    std::size_t readings = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        PageGenerator generator(seed);
        const TreeSnapshot page = generator.page(40 + seed % 80);
        const std::span<const AccessibilityTreeNode> nodes(page.nodes);
        const std::vector<std::size_t> ends = reference::subtreeEnds(nodes);
        PlaybackControls::SubtreeReadings subtrees(nodes);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto below = nodes.subspan(i + 1, ends[i] - i - 1);
            const auto expected = reference::controls(below, Family::generic);
            EXPECT_EQ(subtrees.below(i), expected) << "below node " << i;
            EXPECT_EQ(subtrees.hasControlBelow(i),
                      std::any_of(below.begin(), below.end(), PlaybackControls::isPlaybackControl))
                << "below node " << i;
            if (expected) ++readings;
            // Runs that start anywhere, not only at a subtree, for every family.
            const auto run = nodes.subspan(i, std::min(ends[i] + 3, nodes.size()) - i);
            for (Family family : families)
                EXPECT_EQ(PlaybackControls::controls(run, family), reference::controls(run, family))
                    << "from node " << i << " as " << text(family);
            EXPECT_EQ(PlaybackControls::pauseStates(run, Family::generic), reference::pauseStates(run));
        }
    }
    EXPECT_GT(readings, 100u);
}

}  // namespace
