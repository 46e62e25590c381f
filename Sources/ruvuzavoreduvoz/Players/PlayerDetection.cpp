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

bool isEmbedding(const AccessibilityTreeNode& node) {
    return node.role == "AXArticle" || node.role == "AXLink" || hasAnyClass(node, embeddingClasses);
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

// The nearest ancestor of a node that can be a generic player's root: not a web area or a window,
// with a playback control below it and controls that read. Each answer is kept, and a node's
// answer is its parent or its parent's answer, so each node is asked about at most once.
class GenericRoots {
public:
    GenericRoots(const std::vector<AccessibilityTreeNode>& nodes, const Structure& structure)
        : nodes_(nodes), structure_(structure), readings_(nodes), nearest_(nodes.size(), unknown) {}

    std::optional<std::size_t> nearestAbove(std::size_t i) {
        if (nearest_[i] == unknown) {
            // Depths grow strictly from a node to its children, so this recursion is at most 256 deep.
            const auto parent = structure_.parent[i];
            if (!parent) {
                nearest_[i] = none;
            } else if (isRoot(*parent)) {
                nearest_[i] = *parent;
            } else {
                nearest_[i] = nearestAbove(*parent).value_or(none);
            }
        }
        if (nearest_[i] == none) return std::nullopt;
        return nearest_[i];
    }

private:
    static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
    static constexpr std::size_t none = static_cast<std::size_t>(-2);

    bool isRoot(std::size_t a) {
        const AccessibilityTreeNode& node = nodes_[a];
        return node.role != "AXWebArea" && node.role != "AXWindow" && readings_.hasControlBelow(a) &&
               readings_.below(a).has_value();
    }

    const std::vector<AccessibilityTreeNode>& nodes_;
    const Structure& structure_;
    PlaybackControls::SubtreeReadings readings_;
    std::vector<std::size_t> nearest_;
};

// Finds the players of one snapshot. What detection asks about a node's ancestors or descendants
// is worked out for every node at once, in one pass down or up the list, so the whole inspection
// takes time in proportion to the number of nodes however deep the players lie.
class Inspection {
public:
    explicit Inspection(const TreeSnapshot& snapshot)
        : snapshot_(snapshot), nodes_(snapshot.nodes), structure_(snapshot.nodes) {
        const std::size_t count = nodes_.size();
        video_.resize(count);
        for (std::size_t i = 0; i < count; ++i) video_[i] = isVideo(nodes_[i]);

        // Children come after their parent: walking back, a node is complete before its parent.
        videoBelow_.resize(count);
        scrubBarBelow_.resize(count);
        for (std::size_t i = count; i-- > 0;) {
            const auto parent = structure_.parent[i];
            if (!parent) continue;
            if (video_[i] || videoBelow_[i]) videoBelow_[*parent] = true;
            if (hasClass(nodes_[i], "scrubBar") || scrubBarBelow_[i]) scrubBarBelow_[*parent] = true;
        }

        // Walking forward, a node's parent is complete before it.
        videoContainerAbove_.resize(count);
        embeddedAbove_.resize(count);
        webArea_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto parent = structure_.parent[i];
            if (!parent) continue;
            const AccessibilityTreeNode& node = nodes_[*parent];
            videoContainerAbove_[i] = hasClass(node, "video-container") || videoContainerAbove_[*parent];
            embeddedAbove_[i] = isEmbedding(node) || embeddedAbove_[*parent];
            webArea_[i] = node.role == "AXWebArea" ? parent : webArea_[*parent];
        }
    }

    PlayerInspection run() {
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (auto family = familyOf(i)) candidates.push_back({i, *family});
        addGenericCandidates(candidates);

        // Roots are distinct; in ascending order, a candidate lies inside an earlier one exactly
        // when it starts before the furthest end reached so far.
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.root < b.root; });
        std::vector<Candidate> outermost;
        std::size_t reach = 0;
        for (const Candidate& candidate : candidates) {
            if (candidate.root >= reach) outermost.push_back(candidate);
            reach = std::max(reach, structure_.end[candidate.root]);
        }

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

    std::optional<Player::Family> familyOf(std::size_t i) const {
        const AccessibilityTreeNode& node = nodes_[i];
        if (hasClass(node, "art-video-player")) return Player::Family::artplayer;
        if (hasClass(node, "html5-video-player")) return Player::Family::youtube;
        if (hasClass(node, "bpx-player-container")) return Player::Family::bilibili;
        constexpr std::string_view bilibiliTitle = "哔哩哔哩播放器";
        if (node.title == bilibiliTitle || node.description == bilibiliTitle) return Player::Family::bilibili;
        if (hasClass(node, "plyr") && (hasClass(node, "plyr--video") || videoBelow_[i])) return Player::Family::plyr;
        if (hasClass(node, "dplayer") && videoBelow_[i]) return Player::Family::dplayer;
        if (node.domIdentifier == "main-player" && (videoContainerAbove_[i] || scrubBarBelow_[i]))
            return Player::Family::videogular;
        return std::nullopt;
    }

    // Adds, for every video that no candidate covers yet, its nearest ancestor (web areas and
    // windows aside) whose subtree holds a playback control and reads as a generic player.
    void addGenericCandidates(std::vector<Candidate>& candidates) const {
        // The candidates so far are in ascending order of root. A video is covered when it lies
        // before the furthest end of the candidates that start at or before it.
        const std::size_t familyCount = candidates.size();
        std::size_t next = 0;
        std::size_t coveredUntil = 0;
        std::optional<GenericRoots> roots;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            for (; next < familyCount && candidates[next].root <= i; ++next)
                coveredUntil = std::max(coveredUntil, structure_.end[candidates[next].root]);
            if (!video_[i] || i < coveredUntil) continue;
            if (!roots) roots.emplace(nodes_, structure_);
            if (const auto root = roots->nearestAbove(i)) {
                candidates.push_back({*root, Player::Family::generic});
                coveredUntil = std::max(coveredUntil, structure_.end[*root]);
            }
        }
    }

    Player::Surface surface(std::size_t root) const {
        if (anyInSubtree(root, [](const AccessibilityTreeNode& node) {
                return std::any_of(node.domClasses.begin(), node.domClasses.end(),
                                   [](const std::string& name) { return name.starts_with("bpx-player-homepage-"); });
            }))
            return Player::Surface::embedded;
        if (embeddedAbove_[root]) return Player::Surface::embedded;
        const auto area = webArea_[root];
        if (!area || !nodes_[*area].url) return Player::Surface::page;
        return nodes_[*area].url == snapshot_.browserURL ? Player::Surface::page : Player::Surface::embedded;
    }

    std::string identity(std::size_t root, Player::Family family) const {
        std::string lines(text(family));
        lines += '\n';
        lines += nodes_[root].domIdentifier.value_or("");
        lines += '\n';
        if (const auto area = webArea_[root]) lines += nodes_[*area].text;
        for (std::size_t i = root + 1; i < structure_.end[root]; ++i) {
            const AccessibilityTreeNode& node = nodes_[i];
            if (video_[i] && node.domIdentifier && !node.domIdentifier->empty()) {
                lines += '\n';
                lines += *node.domIdentifier;
            }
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
    std::vector<bool> video_;
    // Whether a node's subtree, itself left out, holds a video or a scrub bar.
    std::vector<bool> videoBelow_;
    std::vector<bool> scrubBarBelow_;
    // Whether one of a node's ancestors is a video container or marks an embedding.
    std::vector<bool> videoContainerAbove_;
    std::vector<bool> embeddedAbove_;
    // A node's nearest ancestor that is a web area.
    std::vector<std::optional<std::size_t>> webArea_;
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
