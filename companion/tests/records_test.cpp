/*
 * Checks the functions that build and change JSON records for tasks, projects, sessions and
 * activities. Input uses camelCase keys and the resulting records use snake_case. The new
 * functions take the input, a fallback id and, except for sessions, the time; the changed
 * functions take an existing record and return the altered one. Unusable input is expected to
 * throw BadRequest.
 */
#include "records.hpp"

#include <gtest/gtest.h>

namespace companion {
namespace {

const std::string now = "2026-12-15T08:00:00.000Z";

TEST(Records, ANewTaskHasEveryFieldWithDefaults) {
    // The repeated tag is kept once, in first-seen order, and the link without a label gets its
    // url as the label.
    Json task = newTask({{"title", "Write"}, {"tags", {"a", "a", "b"}}, {"links", {{{"url", "https://x.test"}}}}}, 7, now);
    EXPECT_EQ(task["id"], 7);
    EXPECT_EQ(task["status"], "not_started");
    EXPECT_EQ(task["priority"], "medium");
    EXPECT_EQ(task["tags"], Json({"a", "b"}));
    EXPECT_EQ(task["links"], Json::parse(R"([{"label":"https://x.test","url":"https://x.test"}])"));
    EXPECT_TRUE(task["project_id"].is_null());
    EXPECT_EQ(task["created_at"], now);
}

TEST(Records, TaskChangesMapCamelCaseAndClearWithNull) {
    Json task = newTask({{"title", "T"}, {"projectId", 3}, {"dueDate", "2026-12-31T10:00:00.000Z"}, {"estimatedTime", 60000}}, 1, now);
    // A null clears a field but its key stays in the record with a null value, whereas a key left
    // out of the change is not touched.
    Json changed = changedTask(task, {{"projectId", nullptr}, {"dueDate", nullptr}, {"estimatedTime", nullptr}, {"status", "done"}}, "later");
    EXPECT_TRUE(changed["project_id"].is_null());
    EXPECT_TRUE(changed["due_date"].is_null());
    EXPECT_TRUE(changed["estimated_time"].is_null());
    EXPECT_EQ(changed["status"], "done");
    EXPECT_EQ(changed["updated_at"], "later");
}

TEST(Records, RefuseMalformedFieldsWhole) {
    Json task = newTask({{"title", "T"}}, 1, now);
    // Each change has one fault, so a failure points at one check. An unknown key such as "owner"
    // is refused rather than ignored, and so is JSON that is not an object.
    for (const char* change : {R"({"status":"finished"})", R"({"title":""})", R"({"title":5})", R"({"priority":"urgent"})",
                               R"({"projectId":0})", R"({"projectId":"3"})", R"({"dependencies":[1,-2]})", R"({"tags":[1]})",
                               R"({"links":[{"label":"x"}]})", R"({"dueDate":"tomorrow"})", R"({"estimatedTime":-1})",
                               R"({"owner":"me"})", R"([1])"}) {
        EXPECT_THROW(changedTask(task, Json::parse(change), now), BadRequest) << change;
    }
    EXPECT_THROW(newTask(Json::object(), 1, now), BadRequest);
    EXPECT_THROW(newProject({{"name", "P"}, {"type", "other"}}, 1, now), BadRequest);
    // "00fbfb0" has the right length but no #, and "#00fbfg" has both but ends in a letter that is
    // not a hex digit.
    for (const char* colour : {"url(http://tracker.test/pixel)", "#fff", "#00fbfb80", "00fbfb0", "#00fbfg", "red"})
        EXPECT_THROW(newProject({{"name", "P"}, {"color", colour}}, 1, now), BadRequest) << colour;
    // Upper and lower case are both accepted and stored as given.
    EXPECT_EQ(newProject({{"name", "P"}, {"color", "#00FBfb"}}, 1, now)["color"], "#00FBfb");
    EXPECT_THROW(newSession({{"taskId", 1}}, 1), BadRequest);
    EXPECT_THROW(newSession({{"id", "x"}, {"taskId", 1}, {"start", now}}, 1), BadRequest);
    EXPECT_THROW(newActivity({{"action", "x"}, {"title", "t"}, {"entityType", "user"}}, 1, now), BadRequest);
}

TEST(Records, SessionsKeepTheIdTheyAreGiven) {
    // The id in the input wins over the 9 passed as fallback, which is used just below where the
    // input has none.
    EXPECT_EQ(newSession({{"id", 42}, {"taskId", 1}, {"start", now}}, 9)["id"], 42);
    Json session = newSession({{"taskId", 1}, {"start", now}}, 9);
    EXPECT_EQ(session, Json::parse(R"({"id":9,"task_id":1,"start":")" + now + R"(","end":null})"));
    EXPECT_EQ(changedSession(session, {{"end", now}})["end"], now);
}

}  // namespace
}  // namespace companion
