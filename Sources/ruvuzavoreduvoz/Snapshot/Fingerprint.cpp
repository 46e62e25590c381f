#include "ruvuzavoreduvoz/Snapshot/Fingerprint.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Text.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

namespace ruvuzavoreduvoz {

std::int64_t hammingDistance(std::uint64_t a, std::uint64_t b) { return std::popcount(a ^ b); }

std::uint64_t TreeSnapshot::sipHash(std::span<const std::uint8_t> bytes) { return Platform::sipHash13(bytes); }

std::uint64_t TreeSnapshot::computeHash(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.size() + 1);
    std::copy(text.begin(), text.end(), bytes.begin());
    bytes.back() = 0xFF;
    return sipHash(bytes);
}

TreeSnapshot::Fingerprints TreeSnapshot::fingerprints(std::string_view text) {
    struct Last {
        std::string text;
        Fingerprints prints;
        bool held = false;
    };
    thread_local Last last;
    if (last.held && last.text == text) return last.prints;
    const Fingerprints prints{.contentHash = computeHash(text), .simhash = computeSimhash(text)};
    last.held = false;  // a failed copy leaves nothing held
    last.text.assign(text);
    last.prints = prints;
    last.held = true;
    return prints;
}

std::uint64_t TreeSnapshot::computeSimhash(std::string_view text) {
    // Words are runs of grapheme clusters whose first scalar is not white space.
    const auto list = Platform::Text::words(text);
    if (list.empty()) return 0;

    // A bit of the result is set when more feature hashes have it set than not. The hashes with
    // each bit set are counted eight bits at a time: `spread` turns a byte into eight byte-wide
    // ones (bit i of the byte into byte i of the word), so one addition counts a byte of a hash
    // into eight narrow counters, which are emptied into the wide ones before they can overflow.
    static constexpr std::array<std::uint64_t, 256> spread = [] {
        std::array<std::uint64_t, 256> table{};
        for (std::size_t byte = 0; byte < 256; ++byte)
            for (std::size_t bit = 0; bit < 8; ++bit)
                if ((byte >> bit) & 1) table[byte] |= std::uint64_t{1} << (8 * bit);
        return table;
    }();
    std::array<std::uint64_t, 8> narrow{};
    std::array<std::uint64_t, 64> ones{};
    std::size_t pending = 0;
    const auto empty = [&] {
        for (std::size_t byte = 0; byte < 8; ++byte) {
            for (std::size_t bit = 0; bit < 8; ++bit) ones[8 * byte + bit] += (narrow[byte] >> (8 * bit)) & 0xFF;
            narrow[byte] = 0;
        }
        pending = 0;
    };

    const std::size_t window = std::min<std::size_t>(3, list.size());
    const std::size_t features = list.size() - window + 1;
    std::vector<std::uint8_t> feature;
    for (std::size_t first = 0; first < features; ++first) {
        feature.clear();
        for (std::size_t i = first; i < first + window; ++i) {
            feature.insert(feature.end(), list[i].begin(), list[i].end());
            feature.push_back(0xFF);
        }
        const std::uint64_t hash = sipHash(feature);
        for (std::size_t byte = 0; byte < 8; ++byte) narrow[byte] += spread[(hash >> (8 * byte)) & 0xFF];
        if (++pending == 255) empty();
    }
    empty();

    std::uint64_t result = 0;
    for (std::size_t bit = 0; bit < 64; ++bit) {
        if (2 * ones[bit] > features) result |= std::uint64_t{1} << bit;
    }
    return result;
}

}  // namespace ruvuzavoreduvoz
