/*
 * Drives Api::handle directly with a method, a path and a body, without a socket, on a store kept
 * in memory. The tests build their data through the same calls and then check the status, the
 * body, the events returned with the answer and often the stored record. Every test starts with an
 * empty store, so ids count from 1 and the literal ids in the paths depend on the order of the
 * calls before them. A refused request is expected to announce nothing and leave the records as
 * they were.
 */
#include "api.hpp"

#include "mcp/clock.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace companion {
namespace {

class ApiTest : public ::testing::Test {
protected:
    Response call(const std::string& method, const std::string& path, const std::string& body = "") {
        return api.handle({method, path, body});
    }
    // Keeps the order and any repeats, so comparing with a list of one name also proves that no
    // second event was announced.
    std::vector<std::string> eventNames(const Response& r) {
        std::vector<std::string> names;
        for (const auto& e : r.events) names.push_back(e.name);
        return names;
    }
    // Must stay above `api`, which is built from it: members are constructed in the order of their
    // declaration.
    Store store{":memory:"};
    Api api{store};
};

TEST_F(ApiTest, TaskStatusChangesAnnounceTheirOwnEvents) {
    ASSERT_EQ(call("POST", "/api/tasks", R"({"title":"A"})").status, 201);
    // Run in order on one task, each from the status the one before left. Done and partly done
    // have events of their own, another status alone gets the general status event, and a status
    // sent together with a title counts as an ordinary update.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"status":"done"})", "task_completed"},
        {R"({"status":"partial_done"})", "task_partial_done"},
        {R"({"status":"blocked"})", "task_status_changed"},
        {R"({"status":"paused","title":"B"})", "task_updated"},
    };
    for (const auto& [body, event] : cases) {
        auto response = call("PATCH", "/api/tasks/1", body);
        EXPECT_EQ(response.status, 200) << body;
        EXPECT_EQ(eventNames(response), std::vector<std::string>{event}) << body;
        EXPECT_EQ(response.events[0].payload["id"], 1);
    }
}

TEST_F(ApiTest, TimersStartPauseAndStopWithTheirSessions) {
    call("POST", "/api/tasks", R"({"title":"A"})");
    auto started = call("POST", "/api/tasks/1/start");
    ASSERT_EQ(started.status, 201);
    EXPECT_EQ(started.events[0].name, "timer_started");
    EXPECT_EQ(started.events[0].payload["task_id"], 1);
    EXPECT_TRUE(started.events[0].payload["session"]["end"].is_null());
    // The session of the first start is still open, and a task's timer cannot be started twice.
    EXPECT_EQ(call("POST", "/api/tasks/1/start").status, 409);

    auto paused = call("POST", "/api/tasks/1/pause");
    EXPECT_EQ(paused.events[0].name, "timer_paused");
    EXPECT_FALSE(paused.events[0].payload["session"]["end"].is_null());
    // Pausing changes two records: it ends the open session and sets the status of the task.
    EXPECT_EQ(store.get(Kind::Task, 1)->at("status"), "paused");
    // No session is open any more, so there is nothing to pause. A stop in the same state is still
    // taken below, because it also gives the task its final status.
    EXPECT_EQ(call("POST", "/api/tasks/1/pause").status, 409);

    auto stopped = call("POST", "/api/tasks/1/stop", R"({"status":"partial_done"})");
    EXPECT_EQ(stopped.events[0].payload["task_status"], "partial_done");
    // Stopping takes only some statuses; a paused task is reached through the pause call instead.
    EXPECT_EQ(call("POST", "/api/tasks/1/stop", R"({"status":"paused"})").status, 400);
}

TEST_F(ApiTest, WindowWritesKeepTheirIdsAndNewRecordsGoAboveThem) {
    // The session names task 1 before that task exists and is stored all the same: records sent by
    // a window may arrive in any order.
    call("POST", "/api/sessions", R"({"id":50,"taskId":1,"start":"2026-12-15T08:00:00.000Z"})");
    EXPECT_EQ(call("PATCH", "/api/sessions/50", R"({"end":"2026-12-15T09:00:00.000Z"})").body["end"], "2026-12-15T09:00:00.000Z");
    call("POST", "/api/tasks", R"({"title":"A"})");
    // Session ids go on from the highest one seen, 50, so the next is 51. Each kind counts for
    // itself, which is why the task created just above got id 1.
    EXPECT_EQ(call("POST", "/api/tasks/1/start").body["session"]["id"], 51);
}

TEST_F(ApiTest, SessionTimesChangeByTheRulesAndTheChangeIsAnnounced) {
    call("POST", "/api/sessions", R"({"id":1,"taskId":1,"start":"2026-12-01T09:00:00.000Z","end":"2026-12-01T10:00:00.000Z"})");
    call("POST", "/api/sessions", R"({"id":2,"taskId":1,"start":"2026-12-01T11:00:00.000Z","end":"2026-12-01T12:00:00.000Z"})");
    // Sessions 1 and 2 belong to task 1 and leave 10:00 to 11:00 free between them; session 3
    // belongs to task 2 and overlaps session 1, which the rules allow.
    call("POST", "/api/sessions", R"({"id":3,"taskId":2,"start":"2026-12-01T09:30:00.000Z","end":"2026-12-01T10:30:00.000Z"})");
    // An hour ahead of the clock, worked out at run time so that it is in the future whenever the
    // test runs.
    const std::string future = mcp::isoText(mcp::nowMilliseconds() + 3600000);
    // A side that is not sent is taken from the stored session, 09:00 to 10:00. So an end of 09:00
    // gives an empty span and a start of 10:30 lies after the end, both refused with 400. An end
    // of 11:30 is a sound span but runs into session 2 of the same task, hence 409. An unknown
    // field refuses the whole change, even beside a valid start.
    const std::vector<std::tuple<std::string, int, std::string>> refusals{
        {R"({})", 400, "\"start\" or \"end\" is missing"},
        {R"({"end":"2026-12-01T09:00:00.000Z"})", 400, "the end must be after the start"},
        {R"({"start":"2026-12-01T10:30:00.000Z"})", 400, "the end must be after the start"},
        {R"({"end":")" + future + R"("})", 400, "the end is in the future; a session ends at the latest now"},
        {R"({"end":"2026-12-01T11:30:00.000Z"})", 409,
         "that time overlaps session 2 of task 1 (2026-12-01T11:00:00.000Z to 2026-12-01T12:00:00.000Z); choose a time outside it"},
        {R"({"start":"soon"})", 400, "\"start\" must be an ISO 8601 date"},
        {R"({"start":"2026-12-01T08:00:00.000Z","taskId":2})", 400, "unknown field \"taskId\""},
    };
    // The whole record is compared after each refusal, so a change that was only partly applied
    // would show.
    const Json before = *store.get(Kind::Session, 1);
    for (const auto& [body, status, error] : refusals) {
        auto response = call("PATCH", "/api/sessions/1", body);
        EXPECT_EQ(response.status, status) << body;
        EXPECT_EQ(response.body["error"], error) << body;
        EXPECT_TRUE(response.events.empty()) << body;
        EXPECT_EQ(*store.get(Kind::Session, 1), before) << body;
    }
    // Another task's session may share the time.
    auto moved = call("PATCH", "/api/sessions/1", R"({"start":"2026-12-01T08:30:00.000Z","end":"2026-12-01T10:45:00.000Z"})");
    // The new span, 08:30 to 10:45, covers part of session 3 of task 2 but ends before session 2
    // of its own task begins at 11:00.
    ASSERT_EQ(moved.status, 200);
    // Requests name the task as `taskId`, while the stored record and the event hold `task_id`.
    const Json expected = {{"id", 1}, {"task_id", 1}, {"start", "2026-12-01T08:30:00.000Z"}, {"end", "2026-12-01T10:45:00.000Z"}};
    EXPECT_EQ(*store.get(Kind::Session, 1), expected);
    ASSERT_EQ(eventNames(moved), std::vector<std::string>{"session_updated"});
    EXPECT_EQ(moved.events[0].payload, expected);
}

// Giving an open session its end is judged more mildly than correcting a closed one: neither an
// overlap nor an empty span refuses it, since a refusal would leave the timer running.
TEST_F(ApiTest, PausingATimerIsAlwaysTaken) {
    // Two open sessions of one task (a status menu restarted it): pausing closes the first.
    const std::string start = mcp::isoText(mcp::nowMilliseconds() - 3600000);
    call("POST", "/api/sessions", R"({"id":1,"taskId":1,"start":")" + start + R"("})");
    call("POST", "/api/sessions", R"({"id":2,"taskId":1,"start":")" + start + R"("})");
    // From an hour ago until now, session 1 overlaps session 2, which is open from the same start;
    // a correction with that result would get 409.
    auto closed = call("PATCH", "/api/sessions/1", R"({"end":")" + nowText() + R"("})");
    EXPECT_EQ(closed.status, 200) << closed.body.dump();
    // A timer paused within the millisecond it started.
    call("POST", "/api/sessions", R"({"id":3,"taskId":2,"start":")" + start + R"("})");
    // The end equals the start. For a session that is already closed the same span is refused with
    // 400.
    EXPECT_EQ(call("PATCH", "/api/sessions/3", R"({"end":")" + start + R"("})").status, 200);
    // Moving its start is a correction, which the running one refuses.
    EXPECT_EQ(call("PATCH", "/api/sessions/1", R"({"start":")" + mcp::isoText(mcp::nowMilliseconds() - 7200000) + R"("})").status, 409);
}

TEST_F(ApiTest, DeletedSessionsAreAnnouncedRememberedAndMayComeBackUnderTheirId) {
    const std::string session = R"({"id":4,"taskId":1,"start":"2026-12-01T09:00:00.000Z","end":"2026-12-01T10:00:00.000Z"})";
    call("POST", "/api/sessions", session);
    auto deleted = call("DELETE", "/api/sessions/4");
    EXPECT_EQ(deleted.status, 200);
    ASSERT_EQ(eventNames(deleted), std::vector<std::string>{"session_deleted"});
    EXPECT_EQ(deleted.events[0].payload, Json({{"id", 4}}));
    // Removed from the store; what remains is its id in the list of deleted ones, which the
    // snapshot carries.
    EXPECT_FALSE(store.get(Kind::Session, 4));
    EXPECT_EQ(call("GET", "/sync").body["deleted"]["sessions"], Json({4}));
    // The remembered id does not count as a record, so a second delete finds nothing.
    EXPECT_EQ(call("DELETE", "/api/sessions/4").status, 404);
    // The window's undo creates it again under its id.
    EXPECT_EQ(call("POST", "/api/sessions", session).status, 201);
    // Storing a record under a deleted id takes that id off the list again.
    EXPECT_EQ(call("GET", "/sync").body["deleted"]["sessions"], Json::array());
}

TEST_F(ApiTest, CreationsThatNameTheirIdAreTakenOnceAndNeverReplaceAnotherRecord) {
    // Carries its own creation time, which helps tell a repeated creation from another record that
    // happens to have the same id.
    const std::string task = R"({"id":4,"title":"Book flights","createdAt":"2026-12-15T08:00:00.000Z","updatedAt":"2026-12-15T08:00:00.000Z"})";
    auto first = call("POST", "/api/tasks", task);
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(first.body["created_at"], "2026-12-15T08:00:00.000Z");
    EXPECT_EQ(eventNames(first), std::vector<std::string>{"task_created"});
    // The same creation again (its answer was lost): taken once, announced once.
    auto replay = call("POST", "/api/tasks", task);
    // 200 instead of 201 tells the sender that the record is there but was not made by this
    // request.
    EXPECT_EQ(replay.status, 200);
    EXPECT_TRUE(replay.events.empty());
    // Another record under the taken id: refused with the next free id; the stored one stays.
    auto other = call("POST", "/api/tasks", R"({"id":4,"title":"Other","createdAt":"2026-12-15T09:00:00.000Z"})");
    EXPECT_EQ(other.status, 409);
    // One above the highest task id seen, 4; the sender can use it to try again.
    EXPECT_EQ(other.body["next_id"], 5);
    EXPECT_TRUE(other.events.empty());
    EXPECT_EQ(store.get(Kind::Task, 4)->at("title"), "Book flights");
    // A tool's creation goes above it.
    EXPECT_EQ(call("POST", "/api/tasks", R"({"title":"Tool"})").body["id"], 5);

    const std::string session = R"({"id":9,"taskId":4,"start":"2026-12-15T08:00:00.000Z"})";
    EXPECT_EQ(call("POST", "/api/sessions", session).status, 201);
    // Sessions follow the same rule: the identical one is a repeat, while the next line names
    // another task under id 9 and is refused.
    EXPECT_EQ(call("POST", "/api/sessions", session).status, 200);
    EXPECT_EQ(call("POST", "/api/sessions", R"({"id":9,"taskId":5,"start":"2026-12-15T08:00:00.000Z"})").status, 409);
    EXPECT_EQ(call("POST", "/api/projects", R"({"id":2,"name":"P","createdAt":"2026-12-15T08:00:00.000Z"})").status, 201);
    EXPECT_EQ(call("POST", "/api/projects", R"({"id":2,"name":"Q","createdAt":"2026-12-15T10:00:00.000Z"})").status, 409);
    // 9007199254740992 is 2^53, from where a double can no longer tell every whole number from its
    // neighbour. Zero lies below the first id, and the last body fails on its date although its id
    // is free.
    for (const char* body : {R"({"id":9007199254740992,"title":"big"})", R"({"id":0,"title":"zero"})", R"({"id":3,"title":"t","createdAt":"soon"})"})
        EXPECT_EQ(call("POST", "/api/tasks", body).status, 400) << body;
}

TEST_F(ApiTest, BadRequestsGetClearErrorsAndChangeNothing) {
    call("POST", "/api/tasks", R"({"title":"A"})");
    // Several of these are partly valid: a good status beside a bad priority, and a good task
    // beside one with an empty title. Neither good half may take effect. An id that is no number
    // counts as an unknown path, 404, while a known path with the wrong method gives 405.
    const std::vector<std::tuple<std::string, std::string, std::string, int>> cases{
        {"PATCH", "/api/tasks/1", "{not json", 400},
        {"PATCH", "/api/tasks/1", R"({"status":"done","priority":"urgent"})", 400},
        {"PATCH", "/api/tasks/2", R"({"status":"done"})", 404},
        {"PATCH", "/api/tasks/x", R"({"status":"done"})", 404},
        {"POST", "/api/tasks/bulk", R"({"tasks":[{"title":"ok"},{"title":""}]})", 400},
        {"GET", "/api/nothing", "", 404},
        {"PUT", "/api/tasks/1", "{}", 405},
        {"PUT", "/api/settings/bad%20key", R"({"value":1})", 400},
        // Nested past the limit: refused before it is parsed, wherever a body is read.
        {"PUT", "/api/settings/k", R"({"value":)" + std::string(100000, '[') + std::string(100000, ']') + "}", 400},
        {"POST", "/api/tasks/1/stop", std::string(100000, '[') + std::string(100000, ']'), 400},
    };
    for (const auto& [method, path, body, status] : cases) {
        auto response = call(method, path, body);
        EXPECT_EQ(response.status, status) << method << " " << path << " " << body;
        EXPECT_TRUE(response.body.contains("error"));
        EXPECT_TRUE(response.events.empty());
    }
    // The status sent with the bad priority was not applied, and the count below shows that the
    // valid task of the bulk request was not stored.
    EXPECT_EQ(store.get(Kind::Task, 1)->at("status"), "not_started");
    EXPECT_EQ(store.all(Kind::Task).size(), 1u);
}

TEST_F(ApiTest, NestingUpToTheLimitIsTakenAndBracketsInTextDoNotCount) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The object around the value is a level too, so maxNesting - 1 lists inside it reach the
    // limit exactly, and maxNesting lists go one past it.
    EXPECT_EQ(call("PUT", "/api/settings/k", R"({"value":)" + nested(maxNesting - 1) + "}").status, 200);
    EXPECT_EQ(call("PUT", "/api/settings/k", R"({"value":)" + nested(maxNesting) + "}").status, 400);
    // The title also holds an escaped quote followed by more brackets; the quote does not end the
    // text, so those do not count either.
    EXPECT_EQ(call("POST", "/api/tasks", R"({"title":")" + std::string(500, '[') + R"(\"[{"})").status, 201);
}

TEST_F(ApiTest, ASettingOfTheWrongTypeIsRefusedAndNothingIsStored) {
    // Covers a wrong type, a number outside its range, a fraction where a whole number is needed,
    // a word outside a fixed set and a list with one wrong item.
    const std::vector<std::tuple<std::string, std::string, std::string>> refused{
        {"operatorName", R"({"nested":true})", "operatorName must be a text"},
        {"statusColors", "7", "statusColors must give each of not_started, in_progress, paused, blocked, partial_done, done a colour like '#00fbfb'"},
        {"serverPort", "70000", "serverPort must be a whole number from 1 to 65535"},
        {"serverPort", "3456.5", "serverPort must be a whole number from 1 to 65535"},
        {"timerBarDisplayMode", R"("grid")", "timerBarDisplayMode must be one of carousel, expanded"},
        {"browserNotificationsEnabled", R"("yes")", "browserNotificationsEnabled must be true or false"},
        {"terminalHistory", R"(["ls", 2])", "terminalHistory must be a list of at most 100 texts"},
        {"glowIntensity", "101", "glowIntensity must be a number from 0 to 100"},
    };
    for (const auto& [key, value, error] : refused) {
        auto response = call("PUT", "/api/settings/" + key, R"({"value":)" + value + "}");
        EXPECT_EQ(response.status, 400) << key << " " << value;
        EXPECT_EQ(response.body.value("error", ""), error);
        EXPECT_TRUE(response.events.empty());
        // No valid value has been stored under these keys yet, so an empty result proves that the
        // refused one was not kept. This is why the refusals run before the accepted values.
        EXPECT_FALSE(store.setting(key)) << key;
    }
    // Values of the right type, null (back to the default) and keys the window does not know.
    const std::vector<std::pair<std::string, std::string>> taken{
        {"operatorName", R"("Ada")"},
        {"statusColors", R"({"not_started":"#484847","in_progress":"#00FBFB","paused":"#de8eff","blocked":"#ff6e84","partial_done":"#b90afc","done":"#69fd5d"})"},
        {"serverPort", "65535"},
        {"glowIntensity", "12.5"},
        {"operatorName", "null"},
        {"somethingNew", R"({"any":[1,"thing"]})"},
    };
    // 65535 is the highest port, and a glow of 12.5 shows that fractions are allowed there though
    // not for a port. Colours may use capital or small hex digits.
    for (const auto& [key, value] : taken) EXPECT_EQ(call("PUT", "/api/settings/" + key, R"({"value":)" + value + "}").status, 200) << key << " " << value;
}

TEST_F(ApiTest, NoRecordIsGivenAnIdTheWindowCouldNotHoldExactly) {
    const auto last = std::to_string(maxId);
    // Uses up the highest id allowed, so that the next id counted up from it would be maxId + 1.
    ASSERT_EQ(call("POST", "/api/tasks", R"({"id":)" + last + R"(,"title":"last"})").status, 201);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/api/tasks", R"({"title":"next"})"},
        {"/api/tasks/bulk", R"({"tasks":[{"title":"a"},{"title":"b"}]})"},
        {"/api/tasks", R"({"id":)" + std::to_string(maxId + 1) + R"(,"title":"beyond"})"},
    };
    // The cases need not share one status, so only a refusal of some kind is asked for; the count
    // below shows that nothing was stored, not even the first task of the bulk request.
    for (const auto& [path, body] : cases) EXPECT_GE(call("POST", path, body).status, 400) << path << " " << body;
    EXPECT_EQ(store.all(Kind::Task).size(), 1u);

    ASSERT_EQ(call("POST", "/api/sessions", R"({"id":)" + last + R"(,"taskId":)" + last + R"(,"start":"2026-12-01T00:00:00.000Z"})").status, 201);
    // The session stored above is open. Without this stop, the start below would be refused for a
    // running timer and would never get as far as needing a new id.
    call("POST", "/api/tasks/" + last + "/stop");
    auto started = call("POST", "/api/tasks/" + last + "/start");
    // The task exists and has no open session, so what is lacking is a free session id.
    EXPECT_EQ(started.status, 507);
    EXPECT_EQ(store.all(Kind::Session).size(), 1u);
}

TEST_F(ApiTest, TheSnapshotHoldsEveryKindAndClearDataEmptiesIt) {
    call("POST", "/api/tasks", R"({"title":"A"})");
    call("POST", "/api/projects", R"({"name":"P"})");
    call("POST", "/api/activity", R"({"action":"task_created","title":"A","entityType":"task","entityId":1})");
    auto sync = call("GET", "/sync");
    EXPECT_EQ(sync.body["tasks"].size(), 1u);
    EXPECT_EQ(sync.body["projects"].size(), 1u);
    // Sent as `entityType`, answered as `entity_type`.
    EXPECT_EQ(sync.body["activityLogs"][0]["entity_type"], "task");
    EXPECT_EQ(eventNames(call("POST", "/api/clear-data")), std::vector<std::string>{"data_cleared"});
    EXPECT_EQ(call("GET", "/sync").body["tasks"].size(), 0u);
}

TEST_F(ApiTest, AClearCarriesItsOriginBackInItsEvent) {
    auto named = call("POST", "/api/clear-data", R"({"origin":"w-1f"})");
    ASSERT_EQ(named.events.size(), 1u);
    EXPECT_EQ(named.events[0].payload, Json({{"origin", "w-1f"}}));
    // A clear without a body is allowed; its event then carries no origin.
    EXPECT_TRUE(call("POST", "/api/clear-data").events[0].payload.is_null());
    // When an origin is given it must be a text and not empty; otherwise nothing is cleared or
    // announced.
    for (const char* body : {R"({"origin":5})", R"({"origin":""})"}) {
        auto refused = call("POST", "/api/clear-data", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_TRUE(refused.events.empty()) << body;
    }
}

TEST_F(ApiTest, TheSnapshotNamesDeletedRecordsUntilTheyAreStoredAgain) {
    for (int i = 0; i < 3; i++) call("POST", "/api/tasks", R"({"title":"A"})");
    // Gives task 2 a session with id 1, which goes when the task is deleted and must then be named
    // as deleted too.
    call("POST", "/api/tasks/2/start");
    call("DELETE", "/api/tasks/2");
    // There never was a task 9. Only ids of records that existed are remembered, so the list below
    // holds 2 alone.
    call("DELETE", "/api/tasks/9");
    auto deleted = call("GET", "/sync").body["deleted"];
    EXPECT_EQ(deleted["tasks"], Json::array({2}));
    EXPECT_EQ(deleted["sessions"], Json::array({1}));
    EXPECT_EQ(call("POST", "/api/tasks", R"({"id":2,"title":"Back","createdAt":"2026-12-15T08:00:00.000Z"})").status, 201);
    EXPECT_EQ(call("GET", "/sync").body["deleted"]["tasks"], Json::array());
}

// An import clears everything, then sends every record again under its own id.
TEST_F(ApiTest, RecordsSentAgainAfterAClearAreNoLongerNamedDeleted) {
    call("POST", "/api/projects", R"({"name":"P"})");
    call("POST", "/api/tasks", R"({"title":"A","projectId":1})");
    call("POST", "/api/tasks/1/start");
    ASSERT_EQ(call("POST", "/api/clear-data", R"({"origin":"w-import"})").status, 200);
    // Clearing remembers the removed ids just as single deletes do.
    ASSERT_EQ(call("GET", "/sync").body["deleted"]["tasks"], Json::array({1}));
    EXPECT_EQ(call("POST", "/api/projects", R"({"id":1,"name":"P","createdAt":"2026-12-15T08:00:00.000Z"})").status, 201);
    // Names a dependency, 40, that is not stored; it is accepted, as the task it means may be sent
    // later.
    EXPECT_EQ(call("POST", "/api/tasks", R"({"id":1,"title":"A","projectId":1,"dependencies":[40],"createdAt":"2026-12-15T08:00:00.000Z"})").status, 201);
    EXPECT_EQ(call("POST", "/api/sessions", R"({"id":1,"taskId":1,"start":"2026-12-15T09:00:00.000Z","end":"2026-12-15T10:00:00.000Z"})").status, 201);
    auto deleted = call("GET", "/sync").body["deleted"];
    // Compared as a whole, so it also shows that the snapshot lists deleted ids for these three
    // kinds and no others.
    EXPECT_EQ(deleted, Json({{"tasks", Json::array()}, {"projects", Json::array()}, {"sessions", Json::array()}}));
}

}  // namespace
}  // namespace companion
