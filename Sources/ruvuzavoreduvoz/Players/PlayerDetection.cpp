// Finding the web media players of a Google Chrome page in a tree snapshot: which player family
// each belongs to, whether it is the page's own or an embedded one, what it is doing, where its
// playback stands and which identity recognises it in the next snapshot. Pure functions of their
// arguments; they may run on any thread.

#include "ruvuzavoreduvoz/Players/PlaybackControls.hpp"
#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"
#include "ruvuzavoreduvoz/Players/Player.hpp"
#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include "Platform/Foundation/AppIdentifiers.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/Url.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvuzavoreduvoz {

namespace {

constexpr std::string_view chromeAppID = Platform::AppIdentifiers::chrome;

constexpr std::array<std::string_view, 6> videoClasses{"art-video",          "html5-main-video", "bpx-player-video-area",
                                                       "plyr__video-wrapper", "dplayer-video",   "video-element"};
constexpr std::array<std::string_view, 4> embeddingClasses{"bili-video-card", "video-card", "recommendation",
                                                           "article-content"};
constexpr std::array<std::string_view, 2> advertisementClasses{"ad-showing", "ad-interrupting"};

bool hasClass(const AccessibilityTreeNode& node, std::string_view name) {
    return std::find(node.domClasses.begin(), node.domClasses.end(), name) != node.domClasses.end();
}

template <std::size_t N>
bool hasAnyClass(const AccessibilityTreeNode& node, const std::array<std::string_view, N>& names) {
    for (const std::string& name : node.domClasses)
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    return false;
}

bool isVideo(const AccessibilityTreeNode& node) {
    return node.role == "AXVideo" || node.role == "video" ||
           (node.roleDescription && Platform::Text::lowercased(*node.roleDescription) == "video") ||
           hasAnyClass(node, videoClasses);
}

bool isEligible(const TreeSnapshot& snapshot) {
    if (snapshot.appID != chromeAppID || !snapshot.browserURL) return false;
    auto url = Platform::Url::parse(*snapshot.browserURL);
    if (!url || !url->host()) return false;
    auto scheme = url->scheme();
    return scheme && (*scheme == "http" || *scheme == "https");
}

// Parent and subtree end of every node of a depth-first list.
struct Structure {
    std::vector<std::optional<std::size_t>> parent;
    std::vector<std::size_t> end;

    explicit Structure(const std::vector<AccessibilityTreeNode>& nodes)
        : parent(nodes.size()), end(nodes.size(), nodes.size()) {
        std::vector<std::size_t> stack;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            while (!stack.empty()) {
                std::size_t top = stack.back();
                if (nodes[top].depth < nodes[i].depth) {
                    parent[i] = top;
                    break;
                }
                end[top] = i;
                stack.pop_back();
            }
            stack.push_back(i);
        }
    }
};

struct Candidate {
    std::size_t root;
    Player::Family family;
};

class Inspection {
public:
    explicit Inspection(const TreeSnapshot& snapshot)
        : snapshot_(snapshot), nodes_(snapshot.nodes), structure_(snapshot.nodes) {}

    PlayerInspection run() {
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (auto family = familyOf(i)) candidates.push_back({i, *family});
        addGenericCandidates(candidates);
        std::vector<Candidate> outermost;
        for (const Candidate& candidate : candidates) {
            bool nested = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& other) {
                return other.root < candidate.root && candidate.root < structure_.end[other.root];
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
        return std::span<const AccessibilityTreeNode>(nodes_).subspan(i + 1, structure_.end[i] - i - 1);
    }

    template <class Test>
    bool anyInSubtree(std::size_t i, Test test) const {
        for (std::size_t j = i + 1; j < structure_.end[i]; ++j)
            if (test(nodes_[j])) return true;
        return false;
    }

    template <class Test>
    bool anyAncestor(std::size_t i, Test test) const {
        for (auto a = structure_.parent[i]; a; a = structure_.parent[*a])
            if (test(nodes_[*a])) return true;
        return false;
    }

    std::optional<std::size_t> webArea(std::size_t i) const {
        for (auto a = structure_.parent[i]; a; a = structure_.parent[*a])
            if (nodes_[*a].role == "AXWebArea") return a;
        return std::nullopt;
    }

    std::optional<Player::Family> familyOf(std::size_t i) const {
        const AccessibilityTreeNode& node = nodes_[i];
        if (hasClass(node, "art-video-player")) return Player::Family::artplayer;
        if (hasClass(node, "html5-video-player")) return Player::Family::youtube;
        if (hasClass(node, "bpx-player-container")) return Player::Family::bilibili;
        constexpr std::string_view bilibiliTitle = "哔哩哔哩播放器";
        if (node.title == bilibiliTitle || node.description == bilibiliTitle) return Player::Family::bilibili;
        if (hasClass(node, "plyr") && (hasClass(node, "plyr--video") || anyInSubtree(i, isVideo)))
            return Player::Family::plyr;
        if (hasClass(node, "dplayer") && anyInSubtree(i, isVideo)) return Player::Family::dplayer;
        if (node.domIdentifier == "main-player" &&
            (anyAncestor(i, [](const auto& a) { return hasClass(a, "video-container"); }) ||
             anyInSubtree(i, [](const auto& d) { return hasClass(d, "scrubBar"); })))
            return Player::Family::videogular;
        return std::nullopt;
    }

    void addGenericCandidates(std::vector<Candidate>& candidates) const {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (!isVideo(nodes_[i])) continue;
            bool covered = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
                return c.root <= i && i < structure_.end[c.root];
            });
            if (covered) continue;
            for (auto a = structure_.parent[i]; a; a = structure_.parent[*a]) {
                const AccessibilityTreeNode& ancestor = nodes_[*a];
                if (ancestor.role == "AXWebArea" || ancestor.role == "AXWindow") continue;
                auto nodes = subtree(*a);
                if (std::none_of(nodes.begin(), nodes.end(), PlaybackControls::isPlaybackControl)) continue;
                if (PlaybackControls::controls(nodes, Player::Family::generic)) {
                    candidates.push_back({*a, Player::Family::generic});
                    break;
                }
            }
        }
    }

    Player::Surface surface(std::size_t root) const {
        if (anyInSubtree(root, [](const AccessibilityTreeNode& node) {
                return std::any_of(node.domClasses.begin(), node.domClasses.end(),
                                   [](const std::string& name) { return name.starts_with("bpx-player-homepage-"); });
            }))
            return Player::Surface::embedded;
        if (anyAncestor(root, [](const AccessibilityTreeNode& a) {
                return a.role == "AXArticle" || a.role == "AXLink" || hasAnyClass(a, embeddingClasses);
            }))
            return Player::Surface::embedded;
        auto area = webArea(root);
        if (!area || !nodes_[*area].url) return Player::Surface::page;
        return nodes_[*area].url == snapshot_.browserURL ? Player::Surface::page : Player::Surface::embedded;
    }

    std::string identity(std::size_t root, Player::Family family) const {
        std::string lines(text(family));
        lines += '\n';
        lines += nodes_[root].domIdentifier.value_or("");
        lines += '\n';
        if (auto area = webArea(root)) lines += nodes_[*area].text;
        for (const AccessibilityTreeNode& node : subtree(root))
            if (isVideo(node) && node.domIdentifier && !node.domIdentifier->empty()) {
                lines += '\n';
                lines += *node.domIdentifier;
            }
        return lines;
    }

    Player player(const Candidate& candidate, bool incomplete) const {
        const std::size_t root = candidate.root;
        Player result;
        result.family = candidate.family;
        result.surface = surface(root);
        result.root = static_cast<std::int64_t>(root);
        result.end = static_cast<std::int64_t>(structure_.end[root]);
        result.identity = identity(root, candidate.family);
        const bool advertisement = hasAnyClass(nodes_[root], advertisementClasses) ||
                                   anyInSubtree(root, [](const auto& n) { return hasAnyClass(n, advertisementClasses); });
        if (advertisement) {
            result.state = Player::State::advertisement;
        } else if (incomplete) {
            result.state = Player::State::unknown;
        } else {
            result.position = PlaybackControls::controls(subtree(root), candidate.family);
            const std::set<bool> states = PlaybackControls::pauseStates(subtree(root), candidate.family);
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
    Structure structure_;
};

}  // namespace

PlayerInspection PlayerInspection::inspect(const TreeSnapshot& snapshot) {
    if (!isEligible(snapshot)) return PlayerInspection{{}, true};
    return Inspection(snapshot).run();
}

PlayerInspection TreeSnapshot::playerInspection() const {
    if (players) return *players;
    return PlayerInspection::inspect(*this);
}

std::optional<Player> PlayerInspection::pagePlayer() const {
    std::optional<Player> found;
    for (const Player& player : players) {
        if (player.surface != Player::Surface::page) continue;
        if (found) return std::nullopt;
        found = player;
    }
    return found;
}

std::optional<PlaybackPosition> PlaybackPosition::read(const TreeSnapshot& snapshot) {
    auto player = snapshot.playerInspection().pagePlayer();
    if (!player) return std::nullopt;
    return player->position;
}

}  // namespace ruvuzavoreduvoz
