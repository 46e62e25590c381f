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

std::uint64_t TreeSnapshot::computeSimhash(std::string_view text) {
    // Words are runs of grapheme clusters whose first scalar is not white space.
    const auto list = Platform::Text::words(text);
    if (list.empty()) return 0;

    const std::size_t window = std::min<std::size_t>(3, list.size());
    std::array<std::int64_t, 64> counters{};
    std::vector<std::uint8_t> feature;
    for (std::size_t first = 0; first + window <= list.size(); ++first) {
        feature.clear();
        for (std::size_t i = first; i < first + window; ++i) {
            feature.insert(feature.end(), list[i].begin(), list[i].end());
            feature.push_back(0xFF);
        }
        const std::uint64_t hash = sipHash(feature);
        for (int bit = 0; bit < 64; ++bit) counters[bit] += ((hash >> bit) & 1) ? 1 : -1;
    }

    std::uint64_t result = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if (counters[bit] > 0) result |= std::uint64_t{1} << bit;
    }
    return result;
}

}  // namespace ruvuzavoreduvoz
