/*
 * Checks the SQLite store: ids, transactions, persistence and the event queue shared by several
 * connections. Tests of a single connection use a database in memory; those that reopen it or need
 * two connections use a file in the temporary folder. Work passed to transaction is committed when
 * it returns and rolled back when it throws. Events queued through one connection reach another
 * that called followQueue, either along with its next write or through takeQueued.
 */
#include "store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace companion {
namespace {

TEST(Store, KeepsRecordsAndNeverReusesAnId) {
    Store store(":memory:");
    EXPECT_EQ(store.nextId(Kind::Task), 1);
    // A record may bring its own id, and numbering continues above it: 40 makes the next one 41.
    store.put(Kind::Task, {{"id", 40}, {"title", "given by the window"}});
    EXPECT_EQ(store.nextId(Kind::Task), 41);
    EXPECT_TRUE(store.remove(Kind::Task, 40));
    EXPECT_FALSE(store.remove(Kind::Task, 40));
    // Still 41 although the table is empty again, so the next id cannot come from the highest id
    // present. Each kind counts separately, as the project below shows.
    EXPECT_EQ(store.nextId(Kind::Task), 41);
    EXPECT_EQ(store.nextId(Kind::Project), 1);
}

TEST(Store, ATransactionThatThrowsStoresNothing) {
    Store store(":memory:");
    EXPECT_THROW(store.transaction([&] {
        store.put(Kind::Task, {{"id", 1}});
        throw std::runtime_error("halfway");
    }),
                 std::runtime_error);
    EXPECT_FALSE(store.get(Kind::Task, 1));
}

TEST(Store, FindsSessionsOfATaskAndSurvivesARestart) {
    auto path = std::filesystem::temp_directory_path() / "zandrel-store-test" / "companion.sqlite";
    // Clears what an aborted earlier run may have left, since old records would change the ids and
    // counts expected here.
    std::filesystem::remove_all(path.parent_path());
    {
        // The block closes this store before the file is opened again, so what is read later comes
        // from disk.
        Store store(path.string());
        store.put(Kind::Session, {{"id", 1}, {"task_id", 5}, {"end", nullptr}});
        store.put(Kind::Session, {{"id", 2}, {"task_id", 6}, {"end", nullptr}});
        store.saveSetting("serverPort", 4000);
    }
    Store reopened(path.string());
    ASSERT_EQ(reopened.sessionsOf(5).size(), 1u);
    EXPECT_EQ(reopened.sessionsOf(5)[0]["id"], 1);
    EXPECT_EQ(reopened.setting("serverPort"), Json(4000));
    EXPECT_EQ(reopened.nextId(Kind::Session), 3);
    std::filesystem::remove_all(path.parent_path());
}

// Two connections to one file, as the HTTP server and an MCP server on standard input have.
TEST(Store, AWriteTakesTheEventsOthersQueuedBeforeItAndALookTakesTheRest) {
    auto path = std::filesystem::temp_directory_path() / "zandrel-queue-test" / "companion.sqlite";
    std::filesystem::remove_all(path.parent_path());
    {
        // Both connections close at the end of this block, before their folder is deleted.
        Store http(path.string());
        Store stdio(path.string());
        stdio.transaction([&] { stdio.queueEvent("before_following", nullptr); });
        // Following starts at the current end of the queue, so the event queued just before is not
        // delivered.
        http.followQueue();
        EXPECT_TRUE(http.takeQueued().empty());

        stdio.transaction([&] { stdio.queueEvent("first", 1); });
        // Its own write, committed between the other's two: only the earlier one is taken with it.
        http.transaction([&] { http.put(Kind::Task, {{"id", 1}}); });
        stdio.transaction([&] { stdio.queueEvent("second", 2); });
        // Returns what this connection's own write picked up on the way. "second" was committed
        // after that write and is left for takeQueued.
        auto taken = http.takeCollected();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].name, "first");
        taken = http.takeQueued();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].name, "second");
        EXPECT_TRUE(http.takeQueued().empty());

        // A read takes nothing, and a write that fails leaves the events for the next look.
        stdio.transaction([&] { stdio.queueEvent("third", 3); });
        // The final true marks the transaction as reading, so it leaves "third" in the queue.
        http.transaction([&] { return http.get(Kind::Task, 1); }, true);
        // Taking events is part of the transaction, so the rollback undoes it too and "third" is
        // not lost.
        EXPECT_THROW(http.transaction([&] { throw std::runtime_error("refused"); }), std::runtime_error);
        taken = http.takeQueued();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].name, "third");
    }
    std::filesystem::remove_all(path.parent_path());
}

TEST(Store, ALockHeldLongerThanTheWaitIsBusy) {
    auto path = std::filesystem::temp_directory_path() / "zandrel-busy-test" / "companion.sqlite";
    std::filesystem::remove_all(path.parent_path());
    {
        Store holder(path.string());
        Store waiter(path.string());
        holder.transaction([&] {
            holder.put(Kind::Task, {{"id", 1}});
            // The holder's transaction stays open around this call on the same thread, so the lock
            // cannot come free while the waiter waits and the wait has to run out.
            EXPECT_THROW(waiter.transaction([&] { waiter.put(Kind::Task, {{"id", 2}}); }), Busy);
            // Reading takes no lock and sees the last commit.
            EXPECT_FALSE(waiter.transaction([&] { return waiter.get(Kind::Task, 1); }, true));
        });
        // The holder has committed by now, so the same read finds the task.
        EXPECT_TRUE(waiter.get(Kind::Task, 1));
    }
    std::filesystem::remove_all(path.parent_path());
}

}  // namespace
}  // namespace companion
