#include "Domain/Focus/FocusClassifying.hpp"
#include "Domain/Focus/FocusReading.hpp"

#include "FocusFixtures.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace Domain;
using namespace Domain::Testing;

namespace {
namespace focusReadingTests {

// Judges material by its task: related when the tasks match, demanding when there is material.
class ScriptedClassifier final : public FocusClassifying {
public:
    asio::awaitable<Cognition> cognition(FocusInput request) override {
        if (request.contexts.empty()) throw std::runtime_error("no material");
        co_return Cognition{Cognition::Demand::demanding, 0.9};
    }

    asio::awaitable<Relation> relation(FocusInput::Context anchor, FocusInput::Context current) override {
        co_return Relation{anchor.taskID == current.taskID, 0.8};
    }
};

// Serves deep work and evaluations from a fixed list of proofs.
class ListedProofs final : public FocusReading {
public:
    explicit ListedProofs(std::vector<Evaluation> proofs) : proofs_(std::move(proofs)) {}
    bool fail = false;

    asio::awaitable<std::vector<DeepWork>> deepWork(TimeRange range) override {
        if (fail) throw std::runtime_error("store closed");
        std::vector<DeepWork> pieces;
        for (const auto& proof : proofs_) {
            for (auto& piece : proof.sessions(range)) pieces.push_back(std::move(piece));
        }
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const DeepWork& a, const DeepWork& b) { return a.range.start < b.range.start; });
        co_return pieces;
    }

    asio::awaitable<std::vector<Evaluation>> evaluations(TimeRange range) override {
        if (fail) throw std::runtime_error("store closed");
        std::vector<Evaluation> overlapping;
        for (const auto& proof : proofs_) {
            const auto& attempt = proof.assessment();
            bool overlaps = attempt.startedAt < range.end && (!attempt.closedAt || *attempt.closedAt > range.start);
            if (overlaps) overlapping.push_back(proof);
        }
        co_return overlapping;
    }

private:
    std::vector<Evaluation> proofs_;
};

// Runs `operation` to completion on a fresh io_context and returns its result or rethrows.
template <typename T>
T run(asio::awaitable<T> operation) {
    asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(io, std::move(operation), [&](std::exception_ptr error, T value) {
        failure = error;
        if (!error) result = std::move(value);
    });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

TEST(FocusClassifying, AFakeAnswersAndFails) {
    ScriptedClassifier classifier;
    FocusClassifying& client = classifier;
    FocusInput input{.cutoff = at(10), .generation = 1, .contexts = {context("m", "t")}};
    EXPECT_TRUE(run(client.cognition(input)).valid());
    EXPECT_THROW(run(client.cognition(FocusInput{})), std::runtime_error);
    auto relation = run(client.relation(context("a", "t"), context("b", "u")));
    EXPECT_FALSE(relation.related);
    EXPECT_TRUE(relation.valid());
}

TEST(FocusReading, AFakeServesProofsOfARange) {
    auto attempt = assessment({Cognition::Demand::demanding, 0.9}, "S", 0);
    attempt.qualifiedAt = at(1800);
    auto closedEarly = assessment({Cognition::Demand::demanding, 0.9}, "T", 0);
    closedEarly.closedAt = at(50);
    ListedProofs store({evaluation(attempt, ranges({{0, 2000}})), evaluation(closedEarly, ranges({{0, 50}}))});
    FocusReading& reading = store;

    TimeRange window(at(100), at(500));
    auto pieces = run(reading.deepWork(window));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].range, window);
    EXPECT_EQ(pieces[0].sessionID, "S");
    auto proofs = run(reading.evaluations(window));
    ASSERT_EQ(proofs.size(), 1u);
    EXPECT_EQ(proofs[0].id(), "S");

    store.fail = true;
    EXPECT_THROW(run(reading.evaluations(window)), std::runtime_error);
}

}  // namespace focusReadingTests
}  // namespace
