#include "LocalStore/Store/Store.hpp"

#include "LocalStore/Store/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;
using Version = Domain::FocusAnalysis::Version;

void insertCursor(SQLite& db, const std::string& name, std::int64_t sequence = 0) {
    db.rows("INSERT INTO consumer_cursors(name,sequence) VALUES(?,?)",
            {SQLValue::text(name), SQLValue::integer(sequence)});
}

std::vector<std::string> cursors(SQLite& db) {
    return texts(db, "SELECT name FROM consumer_cursors ORDER BY name", "name");
}

std::int64_t fileSize(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return status.st_size;
}

class StoreTest : public ::testing::Test, protected StoreFixture {
protected:
    StoreTest() : store(open()) {}

    // Another connection to the same file, for checks that must not go through the store.
    SQLite other() { return connect(path()); }

    std::int64_t revision() { return awaited(executor, store->analysisVersion()).revision; }

    std::shared_ptr<Store> store;
};

TEST(StoreOpen, RefusesWhatItCannotWorkWith) {
    StoreFixture fixture;
    EXPECT_THROW(Store::open({.url = fixture.path(), .clock = fixture.clock}), std::invalid_argument);
    EXPECT_THROW(Store::open({.url = fixture.path(), .executor = fixture.executor.executor()}), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(fixture.path()));

    // The preparation's refusal reaches the caller unchanged, and the file keeps every byte.
    {
        SQLite db = connect(fixture.path());
        db.rows("PRAGMA user_version=112");
    }
    const std::string before = fileText(fixture.path());
    try {
        fixture.open();
        ADD_FAILURE() << "a newer file was opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 1);
        EXPECT_EQ(error.sqliteMessage(), "Database schema is newer than this app");
    }
    EXPECT_EQ(fileText(fixture.path()), before);
}

TEST_F(StoreTest, PreparesTheFile) {
    EXPECT_EQ(Store::schemaVersion, 111);
    SQLite db = other();
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), Store::schemaVersion);
    EXPECT_EQ(integerOf(db, "PRAGMA busy_timeout", "timeout"), 0);
    EXPECT_EQ(integerOf(StoreProbe::db(*store), "PRAGMA busy_timeout", "timeout"), 2000);
    EXPECT_EQ(revision(), 0);
}

TEST_F(StoreTest, AWriteCallingAnotherOpensOneTransaction) {
    StatementLog log;
    const int result = StoreProbe::write(*store, [&] {
        insertCursor(StoreProbe::db(*store), "outer");
        return StoreProbe::nested(*store, [&] {
            insertCursor(StoreProbe::db(*store), "inner");
            return 5;
        });
    });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(log.count("BEGIN IMMEDIATE"), 1u);
    EXPECT_EQ(log.count("COMMIT"), 1u);
    SQLite db = other();
    EXPECT_EQ(cursors(db), (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(revision(), 1);
}

TEST_F(StoreTest, AnInnermostFailureRollsBackEveryWriteAndEmptiesTheCaches) {
    SQLite& db = StoreProbe::db(*store);
    StatementLog log;
    std::optional<std::int64_t> remembered;
    const std::string factText = R"({"at":1,"boundary":true,"evidence":[],"frameID":3,"validThrough":1})";
    const Platform::Bytes factPayload(factText.begin(), factText.end());
    try {
        StoreProbe::write(*store, [&] {
            insertCursor(db, "outer");
            remembered = StoreProbe::observationTexts(*store).intern("visible text");
            StoreProbe::factCache(*store).value(3, factPayload);
            StoreProbe::publish(*store, 4);
            StoreProbe::nested(*store, [&] {
                insertCursor(db, "middle");
                StoreProbe::nested(*store, [&] {
                    insertCursor(db, "inner");
                    throw std::runtime_error("inner step failed");
                });
            });
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "inner step failed");
    }
    EXPECT_EQ(log.count("BEGIN IMMEDIATE"), 1u);
    EXPECT_EQ(log.count("ROLLBACK"), 1u);
    EXPECT_EQ(log.count("COMMIT"), 0u);
    EXPECT_FALSE(StoreProbe::writing(*store));
    EXPECT_EQ(StoreProbe::publication(*store), std::nullopt);
    EXPECT_TRUE(cursors(db).empty());
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observation_texts", "n"), 0);
    EXPECT_EQ(revision(), 0);
    EXPECT_EQ(StoreProbe::factCache(*store).count(), 0u);
    EXPECT_EQ(StoreProbe::factCache(*store).bytes(), 0);

    // The text cache forgot the row that went with the transaction: interning the text again
    // stores it again rather than handing out the id of a row that no longer exists.
    ASSERT_TRUE(remembered.has_value());
    StatementLog after;
    const std::optional<std::int64_t> id =
        StoreProbe::write(*store, [&] { return StoreProbe::observationTexts(*store).intern("visible text"); });
    EXPECT_TRUE(after.ran("INSERT INTO observation_texts(fingerprint,text) VALUES(?,?)"));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(integerOf(db, "SELECT COUNT(*) AS n FROM observation_texts WHERE id=" + std::to_string(*id), "n"), 1);
}

TEST_F(StoreTest, ACallerThatCatchesANestedFailureKeepsTheTransaction) {
    SQLite& db = StoreProbe::db(*store);
    StoreProbe::write(*store, [&] {
        insertCursor(db, "before");
        try {
            StoreProbe::nested(*store, [&] {
                insertCursor(db, "nested");
                throw std::runtime_error("handled inside");
            });
        } catch (const std::runtime_error&) {
        }
        insertCursor(db, "after");
    });
    SQLite check = other();
    EXPECT_EQ(cursors(check), (std::vector<std::string>{"after", "before", "nested"}));
    EXPECT_EQ(revision(), 1);
}

TEST_F(StoreTest, OnlyCommitsWithCountedChangesRaiseTheRevision) {
    Consumer<Version> versions(executor, awaited(executor, store->analysisUpdates()).changes);
    Consumer<std::int64_t> sequences(executor, store->activityChanges());
    SQLite& db = StoreProbe::db(*store);
    const Platform::Uuid id = awaited(executor, store->analysisVersion()).store;

    struct Case {
        std::string name;
        std::function<void()> body;
        std::optional<std::int64_t> publication;
        bool fails;
        std::vector<std::int64_t> revisions;  // sent so far
        std::vector<std::int64_t> sequences;  // yielded so far
    };
    const std::vector<Case> cases{
        {"a counted change", [&] { insertCursor(db, "a"); }, std::nullopt, false, {1}, {}},
        {"a counted change with a publication", [&] { insertCursor(db, "b"); }, 10, false, {1, 2}, {10}},
        {"no change", [&] { db.rows("UPDATE consumer_cursors SET sequence=sequence WHERE name='none'"); }, std::nullopt,
         false, {1, 2}, {10}},
        {"no change with a publication", [&] { db.rows("SELECT 1"); }, 11, false, {1, 2}, {10, 11}},
        {"uncounted changes only", [&] { db.executeUncounted("INSERT INTO consumer_cursors VALUES('u',0)"); }, 12,
         false, {1, 2}, {10, 11, 12}},
        {"a rollback", [&] { insertCursor(db, "c"); }, 13, true, {1, 2}, {10, 11, 12}},
        {"a counted change after all that", [&] { db.rows("DELETE FROM consumer_cursors WHERE name='a'"); }, 14,
         false, {1, 2, 3}, {10, 11, 12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            StoreProbe::write(*store, [&] {
                c.body();
                if (c.publication) StoreProbe::publish(*store, *c.publication);
                if (c.fails) throw std::runtime_error("fails");
            });
            EXPECT_FALSE(c.fails);
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(c.fails);
        }
        EXPECT_FALSE(StoreProbe::writing(*store));
        EXPECT_EQ(StoreProbe::publication(*store), std::nullopt);
        executor.drain();
        std::vector<std::int64_t> revisions;
        for (const Version& version : versions.taken()) {
            EXPECT_EQ(version.store, id);
            revisions.push_back(version.revision);
        }
        EXPECT_EQ(revisions, c.revisions);
        EXPECT_EQ(sequences.taken(), c.sequences);
        EXPECT_EQ(revision(), c.revisions.back());
    }
}

TEST_F(StoreTest, ABeginRefusedByAnotherConnectionSendsNoRollback) {
    SQLite& db = StoreProbe::db(*store);
    db.rows("PRAGMA busy_timeout=0");  // fail at once rather than after the store's two seconds
    StoreProbe::write(*store, [&] { StoreProbe::observationTexts(*store).intern("remembered"); });
    Consumer<Version> versions(executor, awaited(executor, store->analysisUpdates()).changes);

    SQLite holder = other();
    holder.rows("BEGIN IMMEDIATE");
    StatementLog log;
    bool ran = false;
    try {
        StoreProbe::write(*store, [&] { ran = true; });
        ADD_FAILURE() << "the write lock was taken twice";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 5);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.statements(), std::vector<std::string>{"BEGIN IMMEDIATE"});
    EXPECT_FALSE(StoreProbe::writing(*store));
    holder.rows("ROLLBACK");

    // The caches were emptied all the same: the text is looked up again.
    StatementLog after;
    StoreProbe::write(*store, [&] { StoreProbe::observationTexts(*store).intern("remembered"); });
    EXPECT_TRUE(after.ran("SELECT id,text FROM observation_texts WHERE fingerprint=?"));
    executor.drain();
    EXPECT_TRUE(versions.taken().empty());
    EXPECT_EQ(revision(), 1);
}

TEST_F(StoreTest, EverySubscriberGetsEachCountedCommitOnce) {
    const auto first = awaited(executor, store->analysisUpdates());
    const auto second = awaited(executor, store->analysisUpdates());
    const Version initial = first.version;
    EXPECT_EQ(initial.revision, 0);
    EXPECT_EQ(second.version, initial);
    Consumer<Version> a(executor, first.changes);
    Consumer<Version> b(executor, second.changes);

    StoreProbe::write(*store, [&] { insertCursor(StoreProbe::db(*store), "a"); });
    executor.drain();
    const Version one{.store = initial.store, .revision = 1};
    EXPECT_EQ(a.taken(), std::vector<Version>{one});
    EXPECT_EQ(b.taken(), std::vector<Version>{one});

    // Opened after that commit: nothing for it.
    const auto third = awaited(executor, store->analysisUpdates());
    EXPECT_EQ(third.version, one);
    Consumer<Version> c(executor, third.changes);
    // Opened and not read: it keeps only the newest version.
    const auto lagging = awaited(executor, store->analysisUpdates());
    executor.drain();
    EXPECT_TRUE(c.taken().empty());

    StoreProbe::write(*store, [&] { insertCursor(StoreProbe::db(*store), "b"); });
    StoreProbe::write(*store, [&] { insertCursor(StoreProbe::db(*store), "c"); });
    executor.drain();
    const Version two{.store = initial.store, .revision = 2};
    const Version three{.store = initial.store, .revision = 3};
    EXPECT_EQ(a.taken(), (std::vector<Version>{one, two, three}));
    EXPECT_EQ(c.taken(), (std::vector<Version>{two, three}));
    Consumer<Version> late(executor, lagging.changes);
    EXPECT_EQ(late.taken(), std::vector<Version>{three});
    EXPECT_EQ(StoreProbe::subscribers(*store), 4u);
}

TEST_F(StoreTest, ADroppedStreamIsRemovedOnTheStoresNextTurn) {
    auto kept = awaited(executor, store->analysisUpdates());
    auto dropped = awaited(executor, store->analysisUpdates());
    EXPECT_EQ(StoreProbe::subscribers(*store), 2u);

    // The consumer lets go on its own thread while the store sends.
    std::thread consumerThread([stream = std::move(dropped.changes)]() mutable { stream = {}; });
    for (int n = 0; n < 20; ++n) {
        StoreProbe::write(*store, [&] { insertCursor(StoreProbe::db(*store), "c" + std::to_string(n)); });
    }
    consumerThread.join();
    EXPECT_EQ(StoreProbe::subscribers(*store), 2u);
    executor.drain();
    EXPECT_EQ(StoreProbe::subscribers(*store), 1u);

    // A cancelled consumer ends its stream too.
    auto updates = awaited(executor, store->analysisUpdates());
    auto received = std::make_shared<Received<Version>>();
    auto consuming = consume(updates.changes, received);
    updates.changes = {};
    auto task = Platform::spawn(executor.executor(), std::move(consuming));
    executor.drain();
    EXPECT_EQ(StoreProbe::subscribers(*store), 2u);
    task.cancel();
    executor.drain();
    EXPECT_EQ(StoreProbe::subscribers(*store), 1u);

    // A stream that ends after its store has gone has nothing to remove.
    auto last = awaited(executor, store->analysisUpdates());
    store.reset();
    last.changes = {};
    EXPECT_EQ(executor.drain(), 0u);
}

TEST_F(StoreTest, ReadsRunOnTheStoresExecutorAndResumeTheCallerOnItsOwn) {
    Platform::ManualExecutor caller;
    auto result = std::make_shared<std::optional<Version>>();
    auto reading = storeInto(store->analysisVersion(), result);
    Platform::spawn(caller.executor(), std::move(reading));

    caller.drain();
    EXPECT_FALSE(result->has_value());
    EXPECT_GT(executor.drain(), 0u);  // the operation runs here
    EXPECT_FALSE(result->has_value());
    EXPECT_GT(caller.drain(), 0u);  // and the caller goes on here
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->revision, 0);
}

Platform::Awaitable<void> failureInto(Platform::Awaitable<int> operation, std::shared_ptr<std::string> failure) {
    try {
        co_await std::move(operation);
        *failure = "none";
    } catch (const StoreError& error) {
        *failure = error.message();
    }
}

TEST_F(StoreTest, AReadsFailureReachesTheCaller) {
    EXPECT_EQ(awaited(executor, StoreProbe::read(store, [](Store&) { return 7; })), 7);

    Platform::ManualExecutor caller;
    auto failure = std::make_shared<std::string>();
    auto reading = failureInto(
        StoreProbe::read(store, [](Store&) -> int { throw StoreError::detected(11, "Missing observation text"); }),
        failure);
    Platform::spawn(caller.executor(), std::move(reading));
    caller.drain();
    executor.drain();
    caller.drain();
    EXPECT_EQ(*failure, "SQLite 11: Missing observation text");
}

TEST_F(StoreTest, VerifyWritableWritesTheLogAndLeavesTheRevisionAlone) {
    Consumer<Version> versions(executor, awaited(executor, store->analysisUpdates()).changes);
    const std::filesystem::path log = path().string() + "-wal";
    for (bool withCursor : {false, true}) {
        SCOPED_TRACE(withCursor ? "with the cursor row" : "without the cursor row");
        if (withCursor) {
            StoreProbe::write(*store, [&] { insertCursor(StoreProbe::db(*store), "activity", 9); });
            executor.drain();
        }
        const std::int64_t before = fileSize(log);
        ASSERT_GT(before, 0);
        const std::int64_t revisionBefore = revision();
        StatementLog statements;
        store->verifyWritable();
        EXPECT_EQ(statements.statements(),
                  (std::vector<std::string>{"BEGIN IMMEDIATE",
                                            "UPDATE consumer_cursors SET sequence=sequence WHERE name='activity'",
                                            "PRAGMA user_version", "PRAGMA user_version=111", "COMMIT"}));
        EXPECT_GT(fileSize(log), before);
        executor.drain();
        EXPECT_EQ(revision(), revisionBefore);
    }
    EXPECT_EQ(versions.taken().size(), 1u);  // the cursor row's own write
    SQLite db = other();
    EXPECT_EQ(integerOf(db, "PRAGMA user_version", "user_version"), 111);
    EXPECT_EQ(quotedRows(db, {"name", "sequence"}, "FROM consumer_cursors"), std::vector<std::string>{"'activity',9"});
}

TEST_F(StoreTest, VerifyWritableFailsWhileAnotherConnectionWrites) {
    StoreProbe::db(*store).rows("PRAGMA busy_timeout=0");
    SQLite holder = other();
    holder.rows("BEGIN IMMEDIATE");
    StatementLog log;
    try {
        store->verifyWritable();
        ADD_FAILURE() << "the write lock was taken twice";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sqliteCode(), 5);
    }
    EXPECT_EQ(log.statements(), std::vector<std::string>{"BEGIN IMMEDIATE"});
    holder.rows("ROLLBACK");
    store->verifyWritable();
}

// In a child process whose files may not grow any more: 0 when `probe` passed, the StoreError's
// code when it failed with one, 99 for anything else.
int inFullChild(const std::filesystem::path& directory, const std::function<void(Store&)>& probe) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 99;
        try {
            Platform::ManualExecutor executor;
            auto store = Store::open({.url = directory / "activity.sqlite",
                                      .executor = executor.executor(),
                                      .clock = std::make_shared<Platform::VirtualClock>()});
            const std::int64_t size = fileSize(directory / "activity.sqlite-wal");
            const rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
            if (size > 0 && ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
                try {
                    probe(*store);
                    code = 0;
                } catch (const StoreError& error) {
                    code = error.sqliteCode();
                }
            }
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(StoreVerifyWritable, FailsWhenTheLogCannotGrow) {
    TemporaryDirectory first;
    TemporaryDirectory second;
    // The bare probe (lock, an update that finds no row, commit) writes nothing, so it passes.
    EXPECT_EQ(inFullChild(first.path(),
                          [](Store& store) {
                              SQLite& db = StoreProbe::db(store);
                              db.rows("BEGIN IMMEDIATE");
                              db.rows("UPDATE consumer_cursors SET sequence=sequence WHERE name='activity'");
                              db.rows("COMMIT");
                          }),
              0);
    // The store's probe has to append to the log, and says it cannot.
    EXPECT_EQ(inFullChild(second.path(), [](Store& store) { store.verifyWritable(); }), 10);
}

}  // namespace
}  // namespace LocalStore
