#include "Platform/Foundation/FlatHashIndex.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Platform::FlatHashIndex;

namespace {

// Texts kept by the caller and indexed by a hash the case chooses.
struct IndexedTexts {
    std::function<std::uint64_t(const std::string&)> hash;
    FlatHashIndex index;
    std::vector<std::string> texts;

    std::uint32_t find(const std::string& text) const {
        return index.find(hash(text), [&](std::uint32_t entry) { return texts[entry] == text; });
    }
    // The entry of `text`, added when it is new.
    std::uint32_t intern(const std::string& text) {
        const FlatHashIndex::Probe probe =
            index.probe(hash(text), [&](std::uint32_t entry) { return texts[entry] == text; });
        if (probe.entry != FlatHashIndex::none) return probe.entry;
        texts.push_back(text);
        return index.add(probe, [this](std::uint32_t entry) { return hash(texts[entry]); });
    }
};

}  // namespace

TEST(FlatHashIndex, FindsEveryEntryThroughGrowthWhateverTheHashes) {
    struct Case {
        const char* name;
        std::function<std::uint64_t(const std::string&)> hash;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"spread hashes", [](const std::string& text) { return std::hash<std::string>{}(text); }, 0},
        {"spread hashes with room made", [](const std::string& text) { return std::hash<std::string>{}(text); },
         5000},
        // Every probe starts at the same slot and runs past all the entries before it.
        {"one hash for all", [](const std::string&) { return std::uint64_t{42}; }, 0},
        // Hashes that differ only in their low bits, which the multiply must spread.
        {"low bits only", [](const std::string& text) { return std::uint64_t{text.size()} & 7; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedTexts indexed{c.hash, FlatHashIndex(c.expected), {}};
        const std::uint32_t count = 700;
        for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(indexed.intern("text " + std::to_string(i)), i);
        EXPECT_EQ(indexed.index.size(), count);
        // Adding again finds the first entry and adds nothing.
        for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(indexed.intern("text " + std::to_string(i)), i);
        EXPECT_EQ(indexed.index.size(), count);
        EXPECT_EQ(indexed.find("text 700"), FlatHashIndex::none);
        EXPECT_EQ(indexed.find(""), FlatHashIndex::none);
    }
}

TEST(FlatHashIndex, AddsByHashAloneAndForgetsOnReset) {
    std::vector<std::uint64_t> hashes;
    FlatHashIndex index;
    const auto hashOf = [&](std::uint32_t entry) { return hashes[entry]; };
    // Two entries of one hash stay apart: the caller's test tells them apart.
    for (std::uint64_t hash : {7u, 7u, 9u}) {
        hashes.push_back(hash);
        index.add(hash, hashOf);
    }
    const auto entriesOf = [&](std::uint64_t hash) {
        std::vector<std::uint32_t> found;
        index.find(hash, [&](std::uint32_t entry) {
            if (hashes[entry] == hash) found.push_back(entry);
            return false;
        });
        return found;
    };
    EXPECT_EQ(entriesOf(7), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(entriesOf(9), (std::vector<std::uint32_t>{2}));

    index.reset();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(entriesOf(7).empty());
    hashes.assign({9});
    EXPECT_EQ(index.add(9, hashOf), 0u);
    EXPECT_EQ(entriesOf(9), (std::vector<std::uint32_t>{0}));
}
