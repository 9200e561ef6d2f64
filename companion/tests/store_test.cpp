#include "store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace companion {
namespace {

TEST(Store, KeepsRecordsAndNeverReusesAnId) {
    Store store(":memory:");
    EXPECT_EQ(store.nextId(Kind::Task), 1);
    store.put(Kind::Task, {{"id", 40}, {"title", "given by the window"}});
    EXPECT_EQ(store.nextId(Kind::Task), 41);
    EXPECT_TRUE(store.remove(Kind::Task, 40));
    EXPECT_FALSE(store.remove(Kind::Task, 40));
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
    std::filesystem::remove_all(path.parent_path());
    {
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

}  // namespace
}  // namespace companion
