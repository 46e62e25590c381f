#include "LocalStore/Support/Memo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using StringMemo = Memo<std::string, std::string>;

// One step of a script run against a memo.
struct MemoStep {
    enum class Kind { insert, read, removeWhere, removeAll };
    Kind kind;
    std::string key{};    // insert, read
    std::string value{};  // insert: the value; read: the expected value ("" for none); removeWhere: the
                          // values to remove start with it
    std::int64_t cost = 0;
};

MemoStep insert(std::string key, std::string value, std::int64_t cost) {
    return {MemoStep::Kind::insert, std::move(key), std::move(value), cost};
}
MemoStep read(std::string key, std::string expected) { return {MemoStep::Kind::read, std::move(key), std::move(expected)}; }
MemoStep removeWhere(std::string prefix) { return {MemoStep::Kind::removeWhere, "", std::move(prefix)}; }
MemoStep removeAll() { return {MemoStep::Kind::removeAll}; }

struct MemoCase {
    std::string name;
    std::int64_t itemLimit;
    std::int64_t byteLimit;
    std::vector<MemoStep> steps;
    std::vector<std::string> keys;  // oldest first
    std::int64_t bytes;
};

// The chain read both ways agrees with the table, and the byte count with the costs.
void expectConsistent(const StringMemo& memo) {
    const std::vector<std::string> keys = memo.keys();
    EXPECT_EQ(static_cast<std::int64_t>(keys.size()), memo.count());
    EXPECT_EQ(memo.oldest().has_value(), !keys.empty());
    EXPECT_EQ(memo.newest().has_value(), !keys.empty());
    if (!keys.empty()) {
        EXPECT_EQ(*memo.oldest(), keys.front());
        EXPECT_EQ(*memo.newest(), keys.back());
    }
    EXPECT_LE(memo.count(), std::max<std::int64_t>(memo.itemLimit(), 0));
    EXPECT_LE(memo.bytes(), memo.byteLimit() < 0 ? 0 : memo.byteLimit());
}

TEST(Memo, EdgeCases) {
    const std::vector<MemoCase> cases{
        {"an item limit of 0 stores nothing", 0, 100, {insert("a", "1", 1), read("a", "")}, {}, 0},
        {"a negative item limit stores nothing", -1, 100, {insert("a", "1", 1)}, {}, 0},
        {"a cost above the byte limit is not stored and drops the old value",
         4, 10, {insert("a", "1", 3), insert("a", "2", 11), read("a", "")}, {}, 0},
        {"a cost of exactly the byte limit is stored", 4, 10, {insert("a", "1", 10)}, {"a"}, 10},
        {"a negative cost counts as 0", 4, 10, {insert("a", "1", -5), insert("b", "2", 10)}, {"a", "b"}, 10},
        {"limit 2: A, B, read A, C evicts B",
         2, 100, {insert("A", "a", 1), insert("B", "b", 1), read("A", "a"), insert("C", "c", 1), read("B", "")},
         {"A", "C"}, 2},
        {"replacing a value takes its cost and makes it newest without evicting",
         3, 10, {insert("a", "1", 2), insert("b", "2", 2), insert("c", "3", 2), insert("a", "4", 5), read("a", "4")},
         {"b", "c", "a"}, 9},
        {"reading the newest keeps the order", 3, 10,
         {insert("a", "1", 1), insert("b", "2", 1), read("b", "2")}, {"a", "b"}, 2},
        {"reading a missing key changes nothing", 3, 10,
         {insert("a", "1", 1), insert("b", "2", 1), read("z", "")}, {"a", "b"}, 2},
        {"reading the oldest of three moves it to the newest end", 3, 10,
         {insert("a", "1", 1), insert("b", "2", 1), insert("c", "3", 1), read("a", "1")}, {"b", "c", "a"}, 3},
        {"reading the middle one relinks its neighbours", 3, 10,
         {insert("a", "1", 1), insert("b", "2", 1), insert("c", "3", 1), read("b", "2"), insert("d", "4", 1)},
         {"c", "b", "d"}, 3},
        {"a tight byte limit evicts several old entries for one insert", 10, 10,
         {insert("a", "1", 3), insert("b", "2", 3), insert("c", "3", 3), insert("d", "4", 7)}, {"c", "d"}, 10},
        {"an entry that fits evicts nothing", 10, 10,
         {insert("a", "1", 3), insert("b", "2", 3), insert("c", "3", 4)}, {"a", "b", "c"}, 10},
        {"remove(where:) matching every entry leaves it empty", 5, 100,
         {insert("a", "x1", 1), insert("b", "x2", 2), removeWhere("x")}, {}, 0},
        {"remove(where:) keeps the others in order", 5, 100,
         {insert("a", "x1", 1), insert("b", "y2", 2), insert("c", "x3", 4), insert("d", "y4", 8), removeWhere("x"),
          insert("e", "5", 16)},
         {"b", "d", "e"}, 26},
        {"removeAll keeps the limits", 2, 100,
         {insert("a", "1", 1), insert("b", "2", 1), removeAll(), insert("c", "3", 1), insert("d", "4", 1),
          insert("e", "5", 1)},
         {"d", "e"}, 2},
    };

    for (const MemoCase& c : cases) {
        SCOPED_TRACE(c.name);
        StringMemo memo(c.itemLimit, c.byteLimit);
        for (const MemoStep& step : c.steps) {
            switch (step.kind) {
            case MemoStep::Kind::insert:
                memo.insert(step.value, step.key, step.cost);
                break;
            case MemoStep::Kind::read: {
                const std::string* found = memo.value(step.key);
                EXPECT_EQ(found ? *found : std::string(), step.value) << "reading " << step.key;
                break;
            }
            case MemoStep::Kind::removeWhere:
                memo.remove([&](const std::string& value) { return value.rfind(step.value, 0) == 0; });
                break;
            case MemoStep::Kind::removeAll:
                memo.removeAll();
                break;
            }
            expectConsistent(memo);
        }
        EXPECT_EQ(memo.keys(), c.keys);
        EXPECT_EQ(memo.bytes(), c.bytes);
        EXPECT_EQ(memo.itemLimit(), c.itemLimit);
        EXPECT_EQ(memo.byteLimit(), c.byteLimit);
    }
}

TEST(Memo, RemoveAsksThePredicateOncePerEntry) {
    Memo<int, int> memo(10, 100);
    for (int key = 0; key < 6; ++key) memo.insert(key * 10, key, 1);
    std::vector<int> asked;
    memo.remove([&](int value) {
        asked.push_back(value);
        return value % 20 == 0;
    });
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(memo.keys(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(memo.bytes(), 3);
}

// A long random run against a plain list that keeps the same order: every lookup, the order and
// the byte count agree after every step.
TEST(Memo, AgreesWithASimpleModelOverARandomRun) {
    struct Model {
        std::int64_t itemLimit, byteLimit;
        std::list<std::pair<int, std::pair<int, std::int64_t>>> entries;  // oldest first: key, (value, cost)

        auto find(int key) {
            return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        }
        std::optional<int> value(int key) {
            auto found = find(key);
            if (found == entries.end()) return std::nullopt;
            entries.splice(entries.end(), entries, found);
            return entries.back().second.first;
        }
        std::int64_t bytes() const {
            std::int64_t sum = 0;
            for (const auto& e : entries) sum += e.second.second;
            return sum;
        }
        void insert(int value, int key, std::int64_t cost) {
            if (auto found = find(key); found != entries.end()) entries.erase(found);
            if (itemLimit <= 0) return;
            cost = std::max<std::int64_t>(cost, 0);
            if (cost > byteLimit) return;
            while (static_cast<std::int64_t>(entries.size()) >= itemLimit || cost > byteLimit - bytes()) {
                if (entries.empty()) return;
                entries.pop_front();
            }
            entries.push_back({key, {value, cost}});
        }
        std::vector<int> keys() const {
            std::vector<int> keys;
            for (const auto& e : entries) keys.push_back(e.first);
            return keys;
        }
    };

    std::mt19937 random(20240611);
    for (const auto& [itemLimit, byteLimit] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {1, 50}, {4, 20}, {8, 1000}, {16, 40}}) {
        SCOPED_TRACE("limits " + std::to_string(itemLimit) + "/" + std::to_string(byteLimit));
        Memo<int, int> memo(itemLimit, byteLimit);
        Model model{itemLimit, byteLimit, {}};
        for (int step = 0; step < 4000; ++step) {
            const int key = static_cast<int>(random() % 24);
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                const int* found = memo.value(key);
                const std::optional<int> expected = model.value(key);
                ASSERT_EQ(found != nullptr, expected.has_value());
                if (found) {
                    ASSERT_EQ(*found, *expected);
                }
                break;
            }
            case 7: {
                const int divisor = static_cast<int>(random() % 5) + 2;
                memo.remove([&](int value) { return value % divisor == 0; });
                model.entries.remove_if([&](const auto& e) { return e.second.first % divisor == 0; });
                break;
            }
            default: {
                const int value = static_cast<int>(random() % 1000);
                const std::int64_t cost = static_cast<std::int64_t>(random() % 30) - 3;
                memo.insert(value, key, cost);
                model.insert(value, key, cost);
                break;
            }
            }
            ASSERT_EQ(memo.keys(), model.keys()) << "after step " << step;
            ASSERT_EQ(memo.bytes(), model.bytes()) << "after step " << step;
        }
    }
}

}  // namespace
}  // namespace LocalStore
