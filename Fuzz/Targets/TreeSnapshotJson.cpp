// A stored tree snapshot read from JSON text: reading it never fails but with DecodingError, a
// snapshot read is written and read back unchanged, the indices it keeps point into its nodes, the
// words its fingerprint is made of are words of its text, and the player inspection of the capture
// path runs on it with sound answers.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Players/PlaybackPosition.hpp"
#include "ruvuzavoreduvoz/Players/PlayerInspection.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

using ruvuzavoreduvoz::PlaybackPosition;
using ruvuzavoreduvoz::Player;
using ruvuzavoreduvoz::PlayerInspection;
using ruvuzavoreduvoz::TreeSnapshot;

namespace {

void checkPosition(const std::optional<PlaybackPosition>& position) {
    if (!position) return;
    Fuzz::check(position->duration > 0, "a playback duration is positive");
    Fuzz::check(position->position >= 0 && position->position <= position->duration,
                "a playback position lies within the duration");
}

void checkInspection(const PlayerInspection& inspection, std::size_t nodeCount) {
    std::int64_t previousRoot = -1;
    for (const Player& player : inspection.players) {
        Fuzz::check(player.indicesFit(nodeCount), "a player's node run lies within the nodes");
        Fuzz::check(player.root > previousRoot, "players are in ascending order of their root");
        previousRoot = player.root;
        checkPosition(player.position);
    }
}

// The words of a text are non-empty pieces of it, in order, each starting with a scalar that is not
// white space.
void checkWords(std::string_view text) {
    const char* previousEnd = text.data();
    for (std::string_view word : Platform::Text::words(text)) {
        Fuzz::check(!word.empty(), "a word is not empty");
        Fuzz::check(word.data() >= previousEnd && word.data() + word.size() <= text.data() + text.size(),
                    "words are pieces of the text, in order");
        previousEnd = word.data() + word.size();
        std::size_t offset = 0;
        Fuzz::check(!Platform::Text::isWhiteSpace(Platform::Text::nextScalar(word, offset)),
                    "a word does not start with white space");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<TreeSnapshot> snapshot = Fuzz::decodeRecord<TreeSnapshot>(Fuzz::text(data, size));
    if (!snapshot) return 0;

    if (snapshot->focusedNode)
        Fuzz::check(*snapshot->focusedNode >= 0 &&
                        static_cast<std::uint64_t>(*snapshot->focusedNode) < snapshot->nodes.size(),
                    "a kept focused node lies within the nodes");
    // Stored players are taken as stored, less those whose node run falls outside the nodes.
    if (snapshot->players)
        for (const Player& player : snapshot->players->players)
            Fuzz::check(player.indicesFit(snapshot->nodes.size()), "a kept player's node run lies within the nodes");

    if (auto again = Fuzz::roundTrip(*snapshot))
        Fuzz::check(*again == *snapshot, "a snapshot reads back as it was written");

    checkWords(snapshot->textContent);
    (void)TreeSnapshot::computeSimhash(snapshot->textContent);

    const PlayerInspection inspection = PlayerInspection::inspect(*snapshot);
    checkInspection(inspection, snapshot->nodes.size());
    if (!snapshot->players) checkPosition(PlaybackPosition::read(*snapshot));
    return 0;
}
