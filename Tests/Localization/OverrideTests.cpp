#include "Localization/DateFormatting.hpp"
#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "Localization/Override.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"

#include "PreferenceScope.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Localization::Language;
using Platform::Awaitable;

namespace {

// Lets other work run; the rest of the caller goes on on whichever thread picks it up.
Awaitable<void> hop() {
    Platform::Executor executor = co_await asio::this_coro::executor;
    co_await asio::post(executor, asio::use_awaitable_t<Platform::Executor>());
}

Awaitable<void> record(std::vector<std::string>* log, std::string where) {
    log->push_back(where + " " + std::string(Localization::language().rawValue()));
    co_return;
}

Awaitable<void> nested(std::vector<std::string>* log) {
    co_await record(log, "outer");
    auto inner = Localization::override.withValue(Language::french, record(log, "inner"));
    co_await std::move(inner);
    co_await record(log, "outer again");
    // An explicit language ignores the override.
    log->push_back(Localization::text("退出 Tolvi", Language::english));
}

TEST(Override, BoundLanguageComesBeforeThePreference) {
    PreferenceScope korean(Language::korean);
    Platform::ManualExecutor executor;
    std::vector<std::string> log;
    auto body = [](std::vector<std::string>* log) -> Awaitable<void> {
        co_await record(log, "before");
        auto bound = Localization::override.withValue(Language::japanese, nested(log));
        co_await std::move(bound);
        co_await record(log, "after");
    };
    Platform::spawn(executor.executor(), body(&log));
    executor.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"before ko", "outer ja", "inner fr", "outer again ja", "Quit Tolvi",
                                             "after ko"}));
    EXPECT_EQ(Localization::override.get(), std::nullopt);
    EXPECT_EQ(Localization::language(), Language::korean);
}

// Checks `expected` many times over, across hops between threads and in a task it starts.
Awaitable<void> keepChecking(Language expected, std::atomic<int>* mismatches) {
    for (int i = 0; i < 50; ++i) {
        if (Localization::language() != expected) ++*mismatches;
        co_await hop();
    }
    Platform::Executor executor = co_await asio::this_coro::executor;
    auto child = Platform::spawn(executor, [](std::atomic<int>* mismatches, Language expected) -> Awaitable<void> {
        co_await hop();
        if (Localization::language() != expected) ++*mismatches;
    }(mismatches, expected));
    co_await child.value();
}

Awaitable<void> checkBound(Language bound, std::atomic<int>* mismatches) {
    auto checking = keepChecking(bound, mismatches);
    auto scoped = Localization::override.withValue(bound, std::move(checking));
    co_await std::move(scoped);
}

void waitFor(std::vector<Platform::Task<void>>& tasks) {
    for (auto& task : tasks) {
        while (!task.isDone()) std::this_thread::yield();
    }
}

TEST(Override, OneTaskInJapaneseWhileTheOthersFollowThePreference) {
    PreferenceScope korean(Language::korean);
    asio::thread_pool pool(4);
    std::atomic<int> mismatches{0};
    std::vector<Platform::Task<void>> tasks;
    for (int i = 0; i < 6; ++i) {
        tasks.push_back(Platform::spawn(pool.get_executor(), checkBound(Language::japanese, &mismatches)));
        tasks.push_back(Platform::spawn(pool.get_executor(), keepChecking(Language::korean, &mismatches)));
    }
    std::thread plain([&mismatches] {
        for (int i = 0; i < 200; ++i) {
            if (Localization::language() != Language::korean) ++mismatches;
            std::this_thread::yield();
        }
    });
    plain.join();
    waitFor(tasks);
    EXPECT_EQ(mismatches, 0);

    // Without a preference the unbound tasks follow the system again; the bound ones keep theirs.
    Localization::setPreference(std::nullopt);
    tasks.clear();
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(Platform::spawn(pool.get_executor(), checkBound(Language::japanese, &mismatches)));
        tasks.push_back(Platform::spawn(pool.get_executor(), keepChecking(Localization::system(), &mismatches)));
    }
    waitFor(tasks);
    pool.join();
    EXPECT_EQ(mismatches, 0);
}

Awaitable<void> formatBoth(std::vector<std::string>* results, Platform::Instant at) {
    results->push_back(Localization::date(at, Localization::DateTemplate{"MMMd"}, "UTC"));
    results->push_back(Localization::date(at, Localization::DatePattern{"MMM d"}, "UTC", "en_US_POSIX"));
    co_return;
}

Awaitable<void> formatBoundAndUnbound(std::vector<std::string>* results, Platform::Instant at) {
    auto bound = Localization::override.withValue(Language::simplifiedChinese, formatBoth(results, at));
    co_await std::move(bound);
    co_await formatBoth(results, at);
}

TEST(Override, DateTemplatesFollowItAndPatternsIgnoreIt) {
    PreferenceScope english(Language::english);
    const Platform::Instant december12Noon = Platform::Instant::fromUnix(1797076800.0);  // 2026-12-12 12:00 UTC
    Platform::ManualExecutor executor;
    std::vector<std::string> results;
    Platform::spawn(executor.executor(), formatBoundAndUnbound(&results, december12Noon));
    executor.drain();
    EXPECT_EQ(results, (std::vector<std::string>{"12月12日", "Dec 12", "Dec 12", "Dec 12"}));
}

}  // namespace
