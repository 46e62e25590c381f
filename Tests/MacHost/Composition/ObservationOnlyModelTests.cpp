#include "MacHost/Composition/ObservationOnlyModel.hpp"

#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace MacHost {
namespace {

TEST(ObservationOnlyModel, IsAvailableJudgesNothingAndRefusesRelations) {
    ObservationOnlyModel model;
    EXPECT_EQ(model.unavailableReason(), std::nullopt);

    Platform::ManualExecutor executor;
    Domain::FocusInput request;
    auto judging = Platform::spawn(executor.executor(), model.cognition(request));
    auto relating = Platform::spawn(executor.executor(), model.relation({}, {}));
    executor.drain();
    ASSERT_TRUE(judging.isDone());
    ASSERT_TRUE(relating.isDone());

    std::optional<Domain::Cognition> cognition;
    std::exception_ptr relationFailure;
    auto read = [](Platform::Task<Domain::Cognition> judging, Platform::Task<Domain::Relation> relating,
                   std::optional<Domain::Cognition>& cognition, std::exception_ptr& failure) -> Platform::Awaitable<void> {
        auto judged = judging.value();
        cognition = co_await std::move(judged);
        try {
            auto related = relating.value();
            co_await std::move(related);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    auto reading = Platform::spawn(executor.executor(), read(judging, relating, cognition, relationFailure));
    executor.drain();
    ASSERT_TRUE(reading.isDone());
    ASSERT_TRUE(cognition);
    EXPECT_EQ(cognition->demand, Domain::Cognition::Demand::unknown);
    EXPECT_EQ(cognition->confidence, 0);
    EXPECT_TRUE(Platform::isCancellation(relationFailure));
}

}  // namespace
}  // namespace MacHost
