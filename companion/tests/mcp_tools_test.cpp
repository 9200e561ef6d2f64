/*
 * Drives the tool layer, the JSON-RPC protocol above it and the Markdown resources against stores
 * held in memory. A tool call either answers with structured data and events or gives a refusal,
 * and the two fixtures wrap the calls so that a test reads one outcome at a time. Ids are written
 * out as plain numbers throughout, which works because a fixture is built anew for each test and
 * records are numbered from 1 in the order they are created. Many refusals are compared word for
 * word, so rewording a message means changing it here too.
 */
#include "mcp/clock.hpp"
#include "mcp/markdown.hpp"
#include "mcp/protocol.hpp"
#include "mcp/resources.hpp"
#include "mcp/task_rules.hpp"
#include "mcp/tools.hpp"

#include <gtest/gtest.h>

namespace companion::mcp {
namespace {

class ToolsTest : public ::testing::Test {
protected:
    // For calls that must succeed. A refusal marks the test as failed but does not stop it. The
    // events replace lastEvents, so checks on events must come before the next call().
    Json call(const std::string& name, const Json& args) {
        auto answer = tools.call(name, args, "Tester");
        EXPECT_EQ(answer.refusal, "") << name << " " << args.dump();
        lastEvents = answer.events;
        return answer.structured;
    }
    // For calls that must be refused: the answer may hold neither structured data nor events.
    // lastEvents is left alone, so it still describes the last call() and not the refused one.
    std::string refusal(const std::string& name, const Json& args) {
        auto answer = tools.call(name, args, "Tester");
        EXPECT_TRUE(answer.structured.is_null()) << name << " " << args.dump();
        EXPECT_TRUE(answer.events.empty());
        return answer.refusal;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : lastEvents) names.push_back(e.name);
        return names;
    }
    // Tasks 1 "Write" (project 1, tag docs), 2 "Review" waiting for 1, 3 "Ship" waiting for 2.
    void seed() {
        // The project has to come first, because "Write" names it by the id 1 it gets in the empty
        // store.
        call("create_project", {{"name", "Book"}});
        call("create_tasks", {{"tasks",
                               {{{"title", "Write"}, {"project_id", 1}, {"tags", {"docs"}}, {"due_date", "2026-12-20"}},
                                {{"title", "Review"}, {"description", "Read it twice"}},
                                {{"title", "Ship"}}}}});
        // Copied here because the two add_dependency calls below overwrite lastEvents.
        createdEvents = lastEvents;
        call("add_dependency", {{"task_id", 2}, {"depends_on", 1}});
        call("add_dependency", {{"task_id", 3}, {"depends_on", 2}});
    }
    std::vector<Event> createdEvents;
    // Declared before tools, which is built from it: members are initialised in the order of their
    // declaration, whatever order a constructor would suggest.
    Store store{":memory:"};
    Tools tools{store, false};
    std::vector<Event> lastEvents;
};

TEST_F(ToolsTest, EveryToolIsDescribedWithSchemasAndHints) {
    const auto& list = Tools::descriptions();
    std::vector<std::string> names;
    for (const auto& tool : list) {
        names.push_back(tool["name"]);
        EXPECT_EQ(tool["inputSchema"]["type"], "object") << tool["name"];
        EXPECT_TRUE(tool["inputSchema"]["properties"].is_object()) << tool["name"];
        EXPECT_EQ(tool["outputSchema"]["type"], "object") << tool["name"];
        // Only the presence of the three hints is checked for every tool; a value is checked just
        // for delete_task, at the end.
        EXPECT_TRUE(tool["annotations"].contains("readOnlyHint") && tool["annotations"].contains("destructiveHint") &&
                    tool["annotations"].contains("idempotentHint"));
    }
    // The comparison includes the order, so a tool that is added, renamed or moved has to be
    // entered here at the same place.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "list_tasks", "get_task", "create_tasks", "update_tasks", "set_task_status", "delete_task",
                         "list_projects", "create_project", "update_project", "add_dependency", "remove_dependency",
                         "start_timer", "pause_timer", "stop_timer", "running_timers", "log_time", "update_session",
                         "delete_session", "time_report"}));
    // Index 5 is delete_task in the order checked above; the number must follow if a tool is put
    // in before it.
    EXPECT_TRUE(list[5]["annotations"]["destructiveHint"].get<bool>());
}

TEST_F(ToolsTest, CreatesTasksAsOneBatchAndLogsTheAssistantsActivity) {
    seed();
    // Three tasks give one bulk event and one activity event, not one per task. This is an ASSERT
    // because the next lines index the vector and would read past its end.
    ASSERT_EQ(createdEvents.size(), 2u);
    EXPECT_EQ(createdEvents[0].name, "tasks_bulk_created");
    EXPECT_EQ(createdEvents[1].name, "activity_logged");
    auto activity = store.all(Kind::Activity);
    // One entry for each call of seed(): the project, the batch of tasks and the two dependencies.
    // The batch is therefore entry 1.
    ASSERT_EQ(activity.size(), 4u);
    EXPECT_EQ(activity[1]["action"], "tasks_bulk_created");
    EXPECT_EQ(activity[1]["detail"], "by Tester through MCP");
    auto task = *store.get(Kind::Task, 1);
    // seed() gave the bare date 2026-12-20; it is stored as midnight UTC, written with
    // milliseconds.
    EXPECT_EQ(task["due_date"], "2026-12-20T00:00:00.000Z");
    EXPECT_EQ(task["project_id"], 1);

    EXPECT_EQ(store.get(Kind::Task, 3)->at("dependencies"), Json({2}));
    // One bad task refuses the whole batch.
    auto refused =
        refusal("create_tasks",
                {{"tasks", {{{"title", "Fine"}, {"dependencies", {1}}}, {{"title", "Bad"}, {"project_id", 9}}}}});
    // Entries are counted from 1 in messages, so the one at index 1 of the array is "task 2 of the
    // list".
    EXPECT_EQ(refused,
              "task 2 of the list: there is no project 9; list_projects shows the ones there are; nothing was created");
    // Still the three tasks of seed(): "Fine" was valid and came before the bad entry, yet it was
    // not kept.
    EXPECT_EQ(store.all(Kind::Task).size(), 3u);
}

TEST_F(ToolsTest, RefusalsSayWhatToDo) {
    seed();
    // Task 1 goes through in_progress because a task that is not started cannot be set to done, as
    // the case for task 3 below shows. Being done, it then serves the cases that start or pause a
    // finished task.
    call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    call("set_task_status", {{"id", 1}, {"status", "done"}});
    // The cases run one after another on the same store, so they rely on refusals changing
    // nothing. In the first, 3 waits for 2 and 2 for 1; making 1 wait for 3 closes the ring, and
    // the message walks it from the task that was to be added: 3, 2, 1 and back to 3.
    const std::vector<std::tuple<std::string, Json, std::string>> cases{
        {"add_dependency",
         {{"task_id", 1}, {"depends_on", 3}},
         "adding 3 would make a cycle 3 → 2 → 1 → 3; remove one of those dependencies first"},
        {"add_dependency", {{"task_id", 2}, {"depends_on", 2}}, "a task cannot depend on itself"},
        {"start_timer", {{"task_id", 1}}, "task 1 is done; set its status to in_progress first"},
        {"set_task_status", {{"id", 1}, {"status", "paused"}}, "task 1 is done; set its status to in_progress first"},
        {"set_task_status",
         {{"id", 3}, {"status", "done"}},
         "task 3 is not started; set its status to in_progress first"},
        {"set_task_status",
         {{"id", 2}, {"status", "finished"}},
         "\"status\" must be one of not_started, in_progress, paused, blocked, partial_done, done"},
        {"get_task", {{"id", 12}}, "there is no task 12; list_tasks shows the ones there are"},
        {"update_project", {{"id", 4}, {"name", "X"}}, "there is no project 4; list_projects shows the ones there are"},
        {"pause_timer", {{"task_id", 2}}, "the timer of task 2 is not running; start_timer starts it"},
        {"update_tasks",
         {{"updates", {{{"id", 2}, {"status", "done"}}}}},
         "change 1 of the list: the status is changed with set_task_status, which follows the status rules; nothing "
         "was changed"},
        {"update_tasks",
         {{"updates", {{{"id", 2}, {"due_date", "soon"}}}}},
         "change 1 of the list: \"due_date\" must be a date such as 2026-12-20, or null; nothing was changed"},
        {"create_project", {{"name", "P"}, {"color", "red"}}, "\"color\" must be a colour as #rrggbb"},
        {"list_tasks",
         {{"cursor", "bm9wZQ=="}},
         "that cursor is not one this server gave; call list_tasks again without it"},
        {"list_tasks",
         {{"colour", "red"}},
         "unknown argument \"colour\"; this tool takes status, project_id, tag, text, due_before, ready, cursor, "
         "limit"},
        {"log_time",
         {{"task_id", 2}, {"start", "2026-12-14T10:00:00Z"}, {"end", "2026-12-14T09:00:00Z"}, {"idempotency_key", "a"}},
         "\"end\" must be after \"start\""},
        {"time_report",
         {{"from", "yesterday"}, {"to", "2026-12-14"}},
         "\"from\" must be an ISO 8601 time such as 2026-12-15T09:00:00Z"},
    };
    for (const auto& [tool, args, message] : cases)
        EXPECT_EQ(refusal(tool, args), message) << tool << " " << args.dump();
}

TEST_F(ToolsTest, StatusChangesFollowTheWindowsRulesWithTheirSessions) {
    seed();
    // Setting in_progress also opens a session, just as start_timer does, which is why
    // timer_started stands between the status event and the activity entry.
    auto started = call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    EXPECT_FALSE(started["session"].is_null());
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"task_status_changed", "timer_started", "activity_logged"}));
    // Finishing the task ends the session opened above, and the answer returns it with its end
    // filled in.
    auto done = call("set_task_status", {{"id", 1}, {"status", "done"}});
    EXPECT_FALSE(done["session"]["end"].is_null());
    // Reaching done is announced under a name of its own instead of task_status_changed.
    EXPECT_EQ(eventNames()[0], "task_completed");
    // The same status again changes nothing and announces nothing.
    EXPECT_FALSE(call("set_task_status", {{"id", 1}, {"status", "done"}})["changed"].get<bool>());
    EXPECT_TRUE(lastEvents.empty());
}

TEST_F(ToolsTest, TimersStartPauseAndStopSeveralAtOnce) {
    seed();
    call("start_timer", {{"task_id", 1}});
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"timer_started", "activity_logged"}));
    call("start_timer", {{"task_id", 2}});
    // The expected text is 38 characters long and only that much is compared, so the rest of the
    // message may change freely.
    EXPECT_EQ(refusal("start_timer", {{"task_id", 2}}).substr(0, 38), "the timer of task 2 is already running");
    // Timers of different tasks run side by side; only a second timer on the same task is refused.
    EXPECT_EQ(call("running_timers", Json::object())["timers"].size(), 2u);
    EXPECT_EQ(call("pause_timer", {{"task_id", 1}})["task"]["status"], "paused");
    // stop_timer takes the status the task is left in, here partial_done, while pause_timer above
    // chose paused by itself.
    auto stopped = call("stop_timer", {{"task_id", 2}, {"status", "partial_done"}});
    EXPECT_FALSE(stopped["session"]["end"].is_null());
    EXPECT_EQ(stopped["task"]["status"], "partial_done");
    // The first event carries the new status in its payload, so a listener learns of it without a
    // separate status event.
    EXPECT_EQ(lastEvents[0].payload["task_status"], "partial_done");
    EXPECT_TRUE(call("running_timers", Json::object())["timers"].empty());
    // Pausing and stopping end a session but do not remove it: none is running, yet both are still
    // stored.
    EXPECT_EQ(store.all(Kind::Session).size(), 2u);
}

TEST_F(ToolsTest, LogTimeIsCountedOnceForARetriedKey) {
    seed();
    Json args = {{"task_id", 2},
                 {"start", "2026-12-14T09:00:00Z"},
                 {"end", "2026-12-14T10:30:00Z"},
                 {"idempotency_key", "entry-1"}};
    auto first = call("log_time", args);
    // The key and the arguments are the same, so the stored session is returned and marked as
    // replayed. Nothing is recorded or announced a second time, which lets a client repeat a call
    // whose answer it lost.
    auto again = call("log_time", args);
    EXPECT_FALSE(first["replayed"].get<bool>());
    EXPECT_TRUE(again["replayed"].get<bool>());
    EXPECT_EQ(again["session"], first["session"]);
    EXPECT_TRUE(lastEvents.empty());
    EXPECT_EQ(store.all(Kind::Session).size(), 1u);

    Json other = args;
    // The key is tied to the entry it was first used for. With the end moved from 10:30 to 11:00
    // the call is neither a replay nor a new entry, so it is refused.
    other["end"] = "2026-12-14T11:00:00Z";
    EXPECT_EQ(refusal("log_time", other),
              "the idempotency key \"entry-1\" was already used for another entry of time; use a new key");
    // A fresh key gets past the check of keys, and the times are judged next: 09:00 to 11:00 runs
    // into the 09:00 to 10:30 already logged for this task. Only the first 33 characters of that
    // message are compared.
    other["idempotency_key"] = "entry-2";
    EXPECT_EQ(refusal("log_time", other).substr(0, 33), "that time overlaps session 1 of t");
}

TEST_F(ToolsTest, ALoggedEntryDeletedSinceIsRecordedAgainAndAClearForgetsTheKeys) {
    seed();
    Json args = {{"task_id", 2},
                 {"start", "2026-12-14T09:00:00Z"},
                 {"end", "2026-12-14T10:30:00Z"},
                 {"idempotency_key", "entry-1"}};
    long long first = call("log_time", args)["session"]["id"];
    // Removed straight from the store, so delete_session and its event play no part in what
    // follows.
    store.remove(Kind::Session, first);
    auto retried = call("log_time", args);
    // A remembered key counts as a replay only while its session exists. Here the session is gone,
    // so the same arguments record the time anew.
    EXPECT_FALSE(retried["replayed"].get<bool>());
    // The new session gets a higher id; the id of the deleted one is not given out again.
    EXPECT_GT(retried["session"]["id"].get<long long>(), first);
    // A logged entry is announced as timer_stopped, the same way as a session that a timer ended.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"timer_stopped", "activity_logged"}));
    EXPECT_EQ(store.all(Kind::Session), std::vector<Json>{retried["session"]});
    // The key now stands for the new session, so a third call is a replay again.
    EXPECT_TRUE(call("log_time", args)["replayed"].get<bool>());

    // The clear goes through the REST interface on the same store, which shows that it also
    // reaches what the tools remember.
    ASSERT_EQ(Api(store).handle({"POST", "/api/clear-data", ""}).status, 200);
    // Keys are remembered under the name of the tool, a space and the client's key.
    EXPECT_FALSE(store.remembered("log_time entry-1"));
}

TEST_F(ToolsTest, SessionsAreCorrectedAndDeletedByTheRulesWithTheirActivity) {
    seed();
    // Logs an entry and returns the id of its session. Each call needs its own key, or it would be
    // taken for a repetition.
    auto logged = [&](long long task, const char* start, const char* end, const char* key) {
        return call("log_time", {{"task_id", task}, {"start", start}, {"end", end}, {"idempotency_key", key}})["session"]["id"].get<long long>();
    };
    long long first = logged(1, "2026-12-14T09:00:00Z", "2026-12-14T10:00:00Z", "a");
    logged(1, "2026-12-14T11:00:00Z", "2026-12-14T12:00:00Z", "b");
    // Overlaps the first session, 09:00 to 10:00, from 09:30 on, and is accepted because it
    // belongs to another task.
    logged(2, "2026-12-14T09:30:00Z", "2026-12-14T10:30:00Z", "c");
    // Gives the cases a session without an end. Its id is read from the store, since the refusals
    // quote it.
    call("start_timer", {{"task_id", 3}});
    long long running = store.openSessionOf(3)->at("id");
    // One hour, 3600000 ms, ahead of the clock at run time, so this end lies in the future
    // whenever the test runs.
    const std::string future = isoText(nowMilliseconds() + 3600000);
    // Overlap is measured against the other sessions of the same task: stretching the first to
    // 11:30 runs into session 2, which starts at 11:00. A running session may get neither an end
    // nor be deleted here, because ending it is left to the timer tools.
    const std::vector<std::tuple<std::string, Json, std::string>> cases{
        {"update_session", {{"id", first}}, "give start, end or both"},
        {"update_session", {{"id", first}, {"end", "2026-12-14T08:00:00Z"}}, "the end must be after the start"},
        {"update_session", {{"id", first}, {"end", future}}, "the end is in the future; a session ends at the latest now"},
        {"update_session",
         {{"id", first}, {"end", "2026-12-14T11:30:00Z"}},
         "that time overlaps session 2 of task 1 (2026-12-14T11:00:00.000Z to 2026-12-14T12:00:00.000Z); choose a time outside it"},
        {"update_session", {{"id", first}, {"start", "9am"}}, "\"start\" must be an ISO 8601 time such as 2026-12-15T09:00:00Z"},
        {"update_session", {{"id", 99}, {"end", "2026-12-14T10:00:00Z"}}, "there is no session 99; it may have been deleted"},
        {"update_session",
         {{"id", running}, {"end", "2026-12-14T10:00:00Z"}},
         "session " + std::to_string(running) + " is running; pause_timer or stop_timer ends it"},
        {"delete_session", {{"id", running}}, "session " + std::to_string(running) + " is running; pause_timer or stop_timer ends it"},
        {"delete_session", {{"id", first}, {"task_id", 1}}, "unknown argument \"task_id\"; this tool takes id"},
    };
    // A full copy and not just a count, so that a refused call which changed a time would be
    // noticed as well.
    const auto sessions = store.all(Kind::Session);
    for (const auto& [tool, args, message] : cases) EXPECT_EQ(refusal(tool, args), message) << tool << " " << args.dump();
    EXPECT_EQ(store.all(Kind::Session), sessions);

    // Task 2's session may share the time.
    auto edited = call("update_session", {{"id", first}, {"start", "2026-12-14T08:30:00Z"}, {"end", "2026-12-14T10:15:00Z"}});
    // The times come back with milliseconds although they were sent without. The new span, 08:30
    // to 10:15, still ends before the task's own session at 11:00.
    const Json session = {{"id", first}, {"task_id", 1}, {"start", "2026-12-14T08:30:00.000Z"}, {"end", "2026-12-14T10:15:00.000Z"}};
    EXPECT_EQ(edited["session"], session);
    EXPECT_EQ(*store.get(Kind::Session, first), session);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"session_updated", "activity_logged"}));
    // The update event carries the whole session, so a listener can replace its copy without
    // asking for it.
    EXPECT_EQ(lastEvents[0].payload, session);
    EXPECT_EQ(lastEvents[1].payload["action"], "session_edited");
    EXPECT_EQ(lastEvents[1].payload["title"], "Session edited: Write");
    EXPECT_EQ(lastEvents[1].payload["entity_id"], 1);
    // A running session's start may move.
    EXPECT_EQ(call("update_session", {{"id", running}, {"start", "2026-12-14T13:00:00Z"}})["session"]["end"], nullptr);

    // The answer holds the session as it was before the deletion, with the corrected times, so the
    // caller still has what was removed.
    EXPECT_EQ(call("delete_session", {{"id", first}})["deleted"], session);
    EXPECT_FALSE(store.get(Kind::Session, first));
    // The id stays on record as deleted after the session itself is gone.
    EXPECT_EQ(store.deletedIds(Kind::Session), std::vector<long long>{first});
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"session_deleted", "activity_logged"}));
    // Unlike the update event, this one carries only the id.
    EXPECT_EQ(lastEvents[0].payload, Json({{"id", first}}));
    EXPECT_EQ(lastEvents[1].payload["title"], "Session deleted: Write");
    // Activity is kept for the task the session belonged to, not for the session, and so is its
    // title.
    EXPECT_EQ(lastEvents[1].payload["entity_type"], "task");
}

TEST_F(ToolsTest, ReportsHoursPerTaskProjectAndDay) {
    seed();
    // Two hours across midnight UTC, one on each side, so the ranges and the offset below decide
    // how much of it counts.
    call(
        "log_time",
        {{"task_id", 1}, {"start", "2026-12-13T23:00:00Z"}, {"end", "2026-12-14T01:00:00Z"}, {"idempotency_key", "a"}});
    call(
        "log_time",
        {{"task_id", 2}, {"start", "2026-12-14T09:00:00Z"}, {"end", "2026-12-14T09:30:00Z"}, {"idempotency_key", "b"}});
    // The range ends where the 15th begins. Within it lie 1 hour of task 1, from midnight to
    // 01:00, and the half hour of task 2, together 1.5.
    auto report = call("time_report", {{"from", "2026-12-14"}, {"to", "2026-12-15"}});
    EXPECT_EQ(report["total_hours"], 1.5);  // the hour before midnight is outside
    EXPECT_EQ(report["tasks"][0]["hours"], 1.0);
    // Time of tasks without a project is gathered under a null id. Half an hour is 1800000 ms and
    // one hour 3600000 ms; the order of the two entries is compared as well.
    EXPECT_EQ(report["projects"], Json::parse(R"([{"project_id":null,"name":"Unassigned","ms":1800000,"hours":0.5},
                                                  {"project_id":1,"name":"Book","ms":3600000,"hours":1.0}])"));
    EXPECT_EQ(report["days"], Json::parse(R"([{"date":"2026-12-14","ms":5400000,"hours":1.5}])"));
    // Two hours ahead of UTC the late hour of the 13th falls on the 14th.
    auto local = call("time_report", {{"from", "2026-12-13"}, {"to", "2026-12-15"}, {"utc_offset_minutes", 120}});
    // 23:00 UTC becomes 01:00 on the 14th, so both hours count there: 2 + 0.5 = 2.5 hours, or
    // 9000000 ms. The 13th lies in the range but has no time left, and gets no entry.
    EXPECT_EQ(local["days"], Json::parse(R"([{"date":"2026-12-14","ms":9000000,"hours":2.5}])"));
}

TEST_F(ToolsTest, ListsTasksByFilterAndPage) {
    seed();
    // Finishing task 1 is what makes task 2 ready. Task 3 still waits for 2, and 1 itself is done,
    // so the first filter below finds only 2.
    call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    call("set_task_status", {{"id", 1}, {"status", "done"}});
    // Returns just the ids in the order they were listed, so that order is part of every
    // comparison below.
    auto ids = [&](const Json& args) {
        std::vector<long long> out;
        Json listed = call("list_tasks", args);
        for (const auto& task : listed["tasks"]) out.push_back(task["id"]);
        return out;
    };
    EXPECT_EQ(ids({{"ready", true}}), std::vector<long long>{2});
    EXPECT_EQ(ids({{"tag", "docs"}}), std::vector<long long>{1});
    // "twice" stands only in the description of task 2, so the filter looks beyond titles.
    EXPECT_EQ(ids({{"text", "TWICE"}}), std::vector<long long>{2});
    EXPECT_EQ(ids({{"project_id", 1}, {"status", "done"}}), std::vector<long long>{1});
    // Tasks 2 and 3 have no due date and are left out, not treated as due at once.
    EXPECT_EQ(ids({{"due_before", "2026-12-21T00:00:00Z"}}), std::vector<long long>{1});

    auto page = call("list_tasks", {{"limit", 2}});
    EXPECT_EQ(page["tasks"].size(), 2u);
    // The cursor is handed back exactly as it came, along with the same limit. Two of the three
    // tasks were on the first page, which leaves task 3.
    auto rest = call("list_tasks", {{"limit", 2}, {"cursor", page["nextCursor"]}});
    EXPECT_EQ(rest["tasks"][0]["id"], 3);
    // The end of the list is told by the missing key, so a client has to test for its presence.
    EXPECT_FALSE(rest.contains("nextCursor"));
}

TEST_F(ToolsTest, TheTextFilterIgnoresCaseAndUnicodeForms) {
    // The tasks get the ids 1 to 4 in this order, and the cases below refer to them.
    call("create_tasks", {{"tasks",
                           {{{"title", "Über-Planung"}},
                            {{"title", "Cafe\u0301 au lait"}},  // the accent as a combining mark
                            {{"title", "Straße bauen"}},
                            {{"title", "Chores"}, {"description", "ΣΊΣΥΦΟΣ"}}}}});
    // Letters match whether an accent is part of the character or follows as a combining mark, and
    // ß matches ss. The sigma at the end of a word matches the capital one. Accents still count:
    // "cafe au" does not find "Café au lait". The last case matches a title, the one before it the
    // description of the same task.
    const std::vector<std::pair<std::string, std::vector<long long>>> cases{
        {"über", {1}},
        {"ÜBER-pl", {1}},
        {"U\u0308ber", {1}},
        {"café", {2}},
        {"CAFÉ AU", {2}},
        {"cafe au", {}},
        {"strasse", {3}},
        {"STRASSE", {3}},
        {"σίσυφος", {4}},
        {"chores", {4}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<long long> found;
        Json listed = call("list_tasks", {{"text", text}});
        for (const auto& task : listed["tasks"]) found.push_back(task["id"]);
        EXPECT_EQ(found, expected) << text;
    }
}

TEST_F(ToolsTest, WholeNumbersWrittenAsDecimalsAreIntegers) {
    seed();
    // Parsed from text because 1.0 and 2e0 then arrive as floating-point values, as a client's
    // JSON may send them; a C++ literal 1 would be an integer from the start.
    EXPECT_EQ(call("get_task", Json::parse(R"({"id":1.0})"))["task"]["id"], 1);
    EXPECT_EQ(call("get_task", Json::parse(R"({"id":2e0})"))["task"]["id"], 2);
    EXPECT_EQ(call("list_tasks", Json::parse(R"({"limit":2.0e0})"))["tasks"].size(), 2u);
    EXPECT_EQ(call("time_report", Json::parse(R"({"from":"2026-12-13","to":"2026-12-15","utc_offset_minutes":120.0})"))
                  ["total_ms"],
              0);
    auto created = call("create_tasks", Json::parse(R"({"tasks":[{"title":"T","dependencies":[1.0,3e0],
                                                     "project_id":1.0,"estimated_minutes":2.0}]})"));
    // Compared as text on purpose: as numbers 1 and 1.0 are equal, while a value stored as
    // floating point would be printed as 1.0.
    EXPECT_EQ(created["tasks"][0]["dependencies"].dump(), "[1,3]");
    EXPECT_EQ(store.get(Kind::Task, 4)->at("project_id").dump(), "1");
    // Task 4 waits for 1 and 3 so far, so 2 is new to it and the call reports a change.
    EXPECT_TRUE(call("add_dependency", Json::parse(R"({"task_id":4.0,"depends_on":2e0})"))["changed"].get<bool>());

    // A fraction, a whole number far beyond the range of a 64-bit integer and a negative one. They
    // share one message, so the large value has to be caught before it is converted.
    const std::vector<std::pair<std::string, std::string>> refused{
        {R"({"id":1.5})", "the task id must be a positive whole number"},
        {R"({"id":1e300})", "the task id must be a positive whole number"},
        {R"({"id":-1.0})", "the task id must be a positive whole number"},
    };
    for (const auto& [args, message] : refused) EXPECT_EQ(refusal("get_task", Json::parse(args)), message) << args;
    // 0.0 is a whole number too, but lies below the lowest limit of 1.
    for (const char* limit : {"2.5", "1e300", "0.0"})
        EXPECT_EQ(refusal("list_tasks", Json::parse(std::string(R"({"limit":)") + limit + "}")),
                  "\"limit\" must be a whole number from 1 to 200")
            << limit;
}

TEST_F(ToolsTest, IdsAboveTheWindowsCeilingAreRefused) {
    seed();
    // The smallest id over the limit, so a comparison that is off by one would show.
    const Json above = maxId + 1;
    // The id is tried as the record itself, inside lists, and as a reference to a project or
    // another task, because each of these is read at a different place in the arguments. 1e16
    // reaches the check as a floating-point value.
    const std::vector<std::pair<std::string, Json>> cases{
        {"get_task", {{"id", above}}},
        {"delete_task", {{"id", Json::parse("1e16")}}},
        {"set_task_status", {{"id", above}, {"status", "blocked"}}},
        {"update_tasks", {{"updates", {{{"id", above}, {"title", "X"}}}}}},
        {"update_tasks", {{"updates", {{{"id", 1}, {"project_id", above}}}}}},
        {"create_tasks", {{"tasks", {{{"title", "T"}, {"dependencies", {above}}}}}}},
        {"create_tasks", {{"tasks", {{{"title", "T"}, {"project_id", above}}}}}},
        {"add_dependency", {{"task_id", 1}, {"depends_on", above}}},
        {"remove_dependency", {{"task_id", above}, {"depends_on", 1}}},
        {"update_project", {{"id", above}, {"name", "X"}}},
        {"list_tasks", {{"project_id", above}}},
        {"start_timer", {{"task_id", above}}},
        {"log_time",
         {{"task_id", above}, {"start", "2026-12-14T09:00:00Z"}, {"end", "2026-12-14T10:00:00Z"},
          {"idempotency_key", "k"}}},
    };
    // Only the fact of a refusal matters here; the wording may differ from tool to tool.
    for (const auto& [tool, args] : cases) EXPECT_NE(refusal(tool, args), "") << tool << " " << args.dump();
    EXPECT_EQ(store.all(Kind::Task).size(), 3u);
}

// Once another program took the last id the window can hold, a new record of that kind is refused
// and nothing is stored.
TEST(ToolsIdCeiling, NewRecordsStopAtTheLastId) {
    const std::string now = "2026-12-15T08:00:00.000Z";
    // "full" is the kind whose last id is taken beforehand, and "refusal" is what the call must
    // then answer. The kind need not be the one the tool is named for: update_tasks fails for want
    // of an activity entry.
    struct Case {
        Kind full;
        const char* tool;
        Json args;
        const char* refusal;
    };
    const std::vector<Case> cases{
        {Kind::Task, "create_tasks", {{"tasks", {{{"title", "T"}}}}},
         "task 1 of the list: no task ids are left; nothing was created"},
        {Kind::Project, "create_project", {{"name", "P"}}, "no project ids are left"},
        {Kind::Session, "start_timer", {{"task_id", 1}}, "no session ids are left"},
        {Kind::Session,
         "log_time",
         {{"task_id", 1}, {"start", "2026-12-14T09:00:00Z"}, {"end", "2026-12-14T10:00:00Z"}, {"idempotency_key", "k"}},
         "no session ids are left"},
        {Kind::Activity, "update_tasks", {{"updates", {{{"id", 1}, {"title", "U"}}}}}, "no activity entry ids are left"},
    };
    for (const auto& c : cases) {
        Store store(":memory:");
        // Each case gets its own store, with task 1 ready for the calls that need an existing
        // task.
        store.put(Kind::Task, newTask({{"title", "T"}}, 1, now));
        // Puts one record at maxId straight into the store, as another program could, so the next
        // id of that kind would lie above the limit.
        switch (c.full) {
        case Kind::Task: store.put(Kind::Task, newTask({{"title", "Last"}}, maxId, now)); break;
        case Kind::Project: store.put(Kind::Project, newProject({{"name", "Last"}}, maxId, now)); break;
        // The session belongs to task 2 and has already ended, so it neither runs nor overlaps
        // when task 1 is timed. The functions that build records take names such as taskId, while
        // the tools use task_id.
        case Kind::Session: store.put(Kind::Session, newSession({{"taskId", 2}, {"start", now}, {"end", now}}, maxId)); break;
        case Kind::Activity: store.put(Kind::Activity, newActivity({{"action", "a"}, {"title", "Last"}}, maxId, now)); break;
        }
        // Counts all four kinds, so a record written before the missing id was noticed would show
        // even if it is of another kind than the full one.
        auto counts = [&] {
            std::vector<std::size_t> sizes;
            for (Kind kind : {Kind::Task, Kind::Project, Kind::Session, Kind::Activity}) sizes.push_back(store.all(kind).size());
            return sizes;
        };
        auto before = counts();
        // Built with true, which makes Tools queue its events in the store; otherwise the check of
        // lastQueued() would say nothing about a refused call.
        auto answer = Tools(store, true).call(c.tool, c.args, "");
        EXPECT_EQ(answer.refusal, c.refusal) << c.tool;
        EXPECT_EQ(counts(), before) << c.tool;
        EXPECT_EQ(store.lastQueued(), 0) << c.tool;
    }
}

TEST_F(ToolsTest, RefusesACycleThroughAVeryLongChainBriefly) {
    // Deeper than a search that recursed could go on a thread's stack; REST builds such chains unchecked.
    constexpr long long depth = 200000;
    // Written in one transaction, so the 200000 records are committed together.
    store.transaction([&] {
        Json task = newTask({{"title", "Step"}}, 1, "2026-12-15T08:00:00.000Z");
        store.put(Kind::Task, task);
        for (long long id = 2; id <= depth; id++) {
            // The same object is reused with a new id and dependency, which makes each task wait
            // for the one before it: 2 for 1, 3 for 2 and so on. The braces around id - 1 make an
            // array with one element.
            task["id"] = id;
            task["dependencies"] = {id - 1};
            store.put(Kind::Task, task);
        }
    });
    // Making task 1 wait for the last one closes a ring over the whole chain. The message shows
    // its first three ids and the last two, so its length does not grow with the chain.
    EXPECT_EQ(refusal("add_dependency", {{"task_id", 1}, {"depends_on", depth}}),
              "adding 200000 would make a cycle 200000 → 199999 → 199998 → … → 1 → 200000; remove one of those "
              "dependencies first");
}

TEST_F(ToolsTest, DeletingATaskTakesItsSessions) {
    seed();
    // Opens a session for task 3 that is still running when the task is deleted; a running timer
    // does not prevent the deletion.
    call("start_timer", {{"task_id", 3}});
    auto deleted = call("delete_task", {{"id", 3}});
    EXPECT_EQ(deleted["sessions_deleted"], 1);
    // The session that goes with the task is reported as a count in the answer and has no event of
    // its own.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"task_deleted", "activity_logged"}));
    EXPECT_TRUE(store.all(Kind::Session).empty());
    EXPECT_EQ(store.deletedIds(Kind::Task), std::vector<long long>{3});
}

TEST_F(ToolsTest, QueuedEventsAreLeftInTheSameTransaction) {
    // A second Tools on the same store, with true so that its events are left in the queue for
    // another reader.
    Tools queuing(store, true);
    // Taken before the call, so that queuedAfter() returns only what the call added.
    long long before = store.lastQueued();
    queuing.call("create_project", {{"name", "Queued"}}, "");
    auto queued = store.queuedAfter(before);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].name, "project_created");
    EXPECT_EQ(queued[1].payload["detail"], "through MCP");
    // A refused call leaves nothing.
    queuing.call("create_project", {{"name", ""}}, "");
    // Still the two events of the first call, counted from the same mark.
    EXPECT_EQ(store.queuedAfter(before).size(), 2u);
}

TEST(TaskRules, FindsTheCycleAnAddedDependencyWouldClose) {
    DependencyMap graph{{1, {2}}, {2, {3}}, {3, {}}, {4, {1}}};
    // The arguments are the task and what it would wait for. If 3 waited for 1, the path 1, 2, 3
    // that already exists would lead back to 1, and the result starts and ends with the added
    // dependency. Without such a path it is empty.
    EXPECT_EQ(cycleIfAdded(graph, 3, 1), (std::vector<long long>{1, 2, 3, 1}));
    EXPECT_EQ(cycleIfAdded(graph, 3, 4), (std::vector<long long>{4, 1, 2, 3, 4}));
    // Repeats in a shorter way what 1 already has through 2. Task 3 waits for nothing, so no path
    // leads from it back to 1.
    EXPECT_FALSE(cycleIfAdded(graph, 1, 3));
    DependencyMap diamond{{1, {2, 3}}, {2, {4}}, {3, {4}}, {4, {5}}, {5, {}}};
    // Task 4 is reached through both 2 and 3, and meeting a task twice is not a cycle. Task 6 is
    // not in the map at all, which is allowed.
    EXPECT_FALSE(cycleIfAdded(diamond, 6, 1));
    // Two paths of equal length lead from 1 to 5; the one through 2, which is listed first, is
    // returned.
    EXPECT_EQ(cycleIfAdded(diamond, 5, 1), (std::vector<long long>{1, 2, 4, 5, 1}));

    EXPECT_EQ(pathText({7, 3, 7}), "7 → 3 → 7");
    // Six entries are still written out. From seven on only the first three, the last task and the
    // return to the start remain, as the next line shows.
    EXPECT_EQ(pathText({1, 2, 3, 4, 5, 1}), "1 → 2 → 3 → 4 → 5 → 1");
    EXPECT_EQ(pathText({1, 2, 3, 4, 5, 6, 1}), "1 → 2 → 3 → … → 6 → 1");
}

class ProtocolTest : public ::testing::Test {
protected:
    // Turns a missing reply into a null value so that results can be indexed directly. Tests that
    // expect no reply call protocol.handle() themselves, since null here would not show the
    // difference clearly.
    Json send(const Json& message) {
        auto reply = protocol.handle(message);
        return reply.message.value_or(Json());
    }
    static Json request(const std::string& method, Json params = Json::object(), Json id = 1) {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
    }
    // Adds to the parameters the _meta entries that mark a request as stateless, so it needs no
    // initialize before it. The parameters are taken by value, which leaves the caller's object
    // unchanged.
    static Json stateless(Json params = Json::object(), const char* revision = "2026-07-28") {
        params["_meta"] = {{"io.modelcontextprotocol/protocolVersion", revision},
                           {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
        return params;
    }
    // Declared before protocol, which is built on it.
    Store store{":memory:"};
    Protocol protocol{store, false};
};

TEST_F(ProtocolTest, NegotiatesTheHandshakeRevision) {
    // A revision the handshake knows is repeated to the client; for others the answer is
    // 2025-11-25. That includes 2026-07-28, which is served only to requests that carry it
    // themselves.
    const std::vector<std::pair<std::string, std::string>> cases{{"2025-11-25", "2025-11-25"},
                                                                 {"2025-06-18", "2025-06-18"},
                                                                 {"2024-11-05", "2025-11-25"},
                                                                 {"2026-07-28", "2025-11-25"}};
    for (const auto& [asked, answered] : cases) {
        auto reply = send(request("initialize", {{"protocolVersion", asked},
                                                 {"capabilities", Json::object()},
                                                 {"clientInfo", {{"name", "c"}, {"version", "1"}}}}));
        EXPECT_EQ(reply["result"]["protocolVersion"], answered) << asked;
        EXPECT_EQ(reply["result"]["serverInfo"]["name"], "zandrel-mcp");
    }
    // A notification has no id and must not be answered, so the reply holds no message.
    EXPECT_FALSE(protocol.handle({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}).message);
    EXPECT_EQ(send(request("ping"))["result"], Json::object());
}

TEST_F(ProtocolTest, StatelessRequestsCarryTheirRevisionAndCacheHints) {
    auto discovered = send(request("server/discover", stateless()))["result"];
    EXPECT_EQ(discovered["supportedVersions"], Json({"2026-07-28", "2025-11-25"}));
    EXPECT_EQ(discovered["resultType"], "complete");
    EXPECT_EQ(discovered["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "zandrel-mcp");

    auto tools = send(request("tools/list", stateless()))["result"];
    EXPECT_EQ(tools["resultType"], "complete");
    // The list of tools does not depend on what is stored, so it may be shared and kept for a
    // while. The list of resources below does, so it is private and outdated at once.
    EXPECT_EQ(tools["cacheScope"], "public");
    EXPECT_GT(tools["ttlMs"], 0);
    auto resources = send(request("resources/list", stateless()))["result"];
    EXPECT_EQ(resources["cacheScope"], "private");
    EXPECT_EQ(resources["ttlMs"], 0);
    // The handshake's answers carry none of these.
    EXPECT_FALSE(send(request("tools/list"))["result"].contains("resultType"));

    auto unsupported = send(request("tools/list", stateless(Json::object(), "2030-01-01")));
    EXPECT_EQ(unsupported["error"]["code"], unsupportedRevision);
    // Lists only the revision that can be sent in _meta, while server/discover above also names
    // the one reached through the handshake.
    EXPECT_EQ(unsupported["error"]["data"]["supported"], Json({"2026-07-28"}));

    auto called =
        send(request("tools/call", stateless({{"name", "create_project"}, {"arguments", {{"name", "P"}}}})))["result"];
    EXPECT_EQ(called["resultType"], "complete");
    // The text holds the same data as structuredContent, written as JSON, for clients that read
    // only the text.
    EXPECT_EQ(Json::parse(called["content"][0]["text"].get<std::string>()), called["structuredContent"]);
}

TEST_F(ProtocolTest, ReadsTasksAndProjectsAsMarkdown) {
    send(request("tools/call", {{"name", "create_project"}, {"arguments", {{"name", "Garden"}}}}));
    send(request(
        "tools/call",
        Json::parse(
            R"({"name":"create_tasks","arguments":{"tasks":[{"title":"Dig","project_id":1,"description":"**deep**"}]}})")));
    auto task = send(request("resources/read", {{"uri", "zandrel://task/1"}}))["result"]["contents"][0];
    EXPECT_EQ(task["mimeType"], "text/markdown");
    EXPECT_NE(task["text"].get<std::string>().find("# Task 1: Dig"), std::string::npos);
    EXPECT_NE(task["text"].get<std::string>().find("- Project: Garden (zandrel://project/1)"), std::string::npos);
    // The description is passed on with its Markdown intact, unlike titles and names, which are
    // escaped.
    EXPECT_NE(task["text"].get<std::string>().find("**deep**"), std::string::npos);
    auto project = send(request("resources/read", {{"uri", "zandrel://project/1"}}))["result"]["contents"][0]["text"]
                       .get<std::string>();
    EXPECT_NE(project.find("- zandrel://task/1 Dig (not started)"), std::string::npos);
    auto listed = send(request("resources/list"))["result"]["resources"];
    // Projects are listed before tasks, although both have the id 1.
    EXPECT_EQ(listed[0]["uri"], "zandrel://project/1");
    EXPECT_EQ(listed[1]["uri"], "zandrel://task/1");

    // The code for a resource that does not exist depends on the kind of request: the handshake's
    // revisions have one of their own, and a stateless request gets the general code for bad
    // parameters.
    EXPECT_EQ(send(request("resources/read", {{"uri", "zandrel://task/9"}}))["error"]["code"], resourceNotFound);
    EXPECT_EQ(send(request("resources/read", stateless({{"uri", "zandrel://task/9"}})))["error"]["code"],
              invalidParams);
}

TEST(Markdown, UserTextAddsNoStructureAndNoLinkButToTheWebOrMail) {
    // Characters that could start markup get a backslash, while the dot and hyphen in "1.5 - 2"
    // stay as they are. Each line-break character becomes a space, so \r\n leaves two, and the
    // text cannot begin a heading or list on a line of its own.
    const std::vector<std::pair<std::string, std::string>> inline_{
        {"Plain words, 1.5 - 2", "Plain words, 1.5 - 2"},
        {"x](javascript:alert(1))", "x\\]\\(javascript:alert\\(1\\)\\)"},
        {"*bold* _it_ `code` <b>", "\\*bold\\* \\_it\\_ \\`code\\` \\<b\\>"},
        {"a | b ~~c~~ ![i] &#106; \\", "a \\| b \\~\\~c\\~\\~ \\!\\[i\\] \\&\\#106; \\\\"},
        {"two\nlines\r\n# Heading", "two lines  \\# Heading"},
    };
    for (const auto& [text, escaped] : inline_) EXPECT_EQ(inlineText(text), escaped) << text;

    const std::vector<std::tuple<std::string, std::string, std::string>> links{
        {"Docs", "https://example.test/a b>c", "[Docs](<https://example.test/a%20b%3Ec>)"},
        {"Mail", "MAILTO:me@example.test", "[Mail](<MAILTO:me@example.test>)"},
        {"", "http://example.test", "[http://example.test](<http://example.test>)"},
        {"x](javascript:alert(1))", "https://example.test",
         "[x\\]\\(javascript:alert\\(1\\)\\)](<https://example.test>)"},
        {"Run", "javascript:alert(1)", "Run (javascript:alert\\(1\\))"},
        {" https://example.test", " https://example.test", " https://example.test"},
        {"Data", "data:text/html,<script>", "Data (data:text/html,\\<script\\>)"},
    };
    for (const auto& [label, url, markdown] : links) EXPECT_EQ(link(label, url), markdown) << url;

    EXPECT_EQ(fenced("# not a heading", "markdown"), "```markdown\n# not a heading\n```\n");
    // The fence must be longer than any run of backticks in the text, or that run would close it
    // early: four inside call for five outside. Without such a run it has three, as above.
    EXPECT_EQ(fenced("a\n````\nb\n", "markdown"), "`````markdown\na\n````\nb\n`````\n");
}

TEST(Resources, EscapeWhatUsersWroteAndBoundNumbers) {
    Store store(":memory:");
    const std::string now = "2026-12-15T08:00:00.000Z";
    // The records go straight into the store, so the texts reach the page exactly as written here.
    // Both the name and the description contain Markdown, because the page treats them
    // differently.
    store.put(Kind::Project, newProject({{"name", "**Loud** # project"}, {"description", "## Goals\n- [ ] all"}}, 1, now));
    store.put(Kind::Task, newTask({{"title", "Other [task]"}, {"projectId", 1}}, 2, now));
    store.put(Kind::Task,
              newTask({{"title", "Pay](javascript:alert(1)) #"},
                       {"projectId", 1},
                       {"dependencies", {2}},
                       {"tags", {"a|b", "<i>"}},
                       {"estimatedTime", 1e300},
                       {"links",
                        {{{"label", "bank](javascript:alert(1))"}, {"url", "https://bank.test/pay?a=1&b=2"}},
                         {{"label", "run"}, {"url", "JavaScript:alert(1)"}}}},
                       {"description", "[x](javascript:alert(1))\n```\n# Injected\n"}},
                      3, now));
    // Dereferences the result without a check, so it is only for addresses of records that exist.
    auto text = [&](const char* uri) { return (*readResource(store, uri))["contents"][0]["text"].get<std::string>(); };
    // The whole page is compared, so a blank line or a new field matters too. The estimate of
    // 1e300 minutes is cut off at 10000000, which is 166666 h 40 min. The description contains a
    // fence of three backticks and is therefore wrapped in four, which keeps "# Injected" inside
    // the block.
    EXPECT_EQ(text("zandrel://task/3"),
              "# Task 3: Pay\\]\\(javascript:alert\\(1\\)\\) \\#\n"
              "\n"
              "- Status: not started\n"
              "- Priority: medium\n"
              "- Project: \\*\\*Loud\\*\\* \\# project (zandrel://project/1)\n"
              "- Estimate: more than 166666 h 40 min\n"
              "- Time tracked: 0 s\n"
              "- Tags: a\\|b, \\<i\\>\n"
              "\n"
              "## Depends on\n"
              "\n"
              "- zandrel://task/2 Other \\[task\\] (not started)\n"
              "\n"
              "## Links\n"
              "\n"
              "- [bank\\]\\(javascript:alert\\(1\\)\\)](<https://bank.test/pay?a=1&b=2>)\n"
              "- run (JavaScript:alert\\(1\\))\n"
              "\n"
              "## Description\n"
              "\n"
              "````markdown\n"
              "[x](javascript:alert(1))\n"
              "```\n"
              "# Injected\n"
              "````\n");
    // Type and colour were not given above, so these are the values newProject() fills in. The
    // description has no backticks and needs only three around it.
    EXPECT_EQ(text("zandrel://project/1"),
              "# Project 1: \\*\\*Loud\\*\\* \\# project\n"
              "\n"
              "- Type: active\n"
              "- Colour: #863bff\n"
              "- Tasks: 2, 0 done\n"
              "\n"
              "## Description\n"
              "\n"
              "```markdown\n"
              "## Goals\n"
              "- [ ] all\n"
              "```\n"
              "\n"
              "## Tasks\n"
              "\n"
              "- zandrel://task/2 Other \\[task\\] (not started)\n"
              "- zandrel://task/3 Pay\\]\\(javascript:alert\\(1\\)\\) \\# (not started)\n");
}

TEST_F(ProtocolTest, AnswersMalformedMessagesWithJsonRpcErrors) {
    // An array is refused even though the request inside it is valid, so batches are not
    // supported. An unknown tool is an error in the parameters and not an unknown method, because
    // tools/call itself exists.
    const std::vector<std::pair<std::string, int>> cases{
        {"{not json", parseError},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", invalidRequest},
        {R"({"id":1,"method":"ping"})", invalidRequest},
        {R"({"jsonrpc":"2.0","id":1,"method":"prompts/list"})", methodNotFound},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"fly"}})", invalidParams},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":[]})", invalidParams},
    };
    for (const auto& [text, code] : cases) {
        // handleText() takes the raw text, which is needed because the first case cannot be parsed
        // into a message at all.
        auto reply = protocol.handleText(text);
        // An ASSERT because the next line dereferences the message.
        ASSERT_TRUE(reply.message) << text;
        EXPECT_EQ((*reply.message)["error"]["code"], code) << text;
    }
    // Blank text is passed over without a reply, while text that cannot be parsed gets an error.
    EXPECT_FALSE(protocol.handleText("   ").message);
}

}  // namespace
}  // namespace companion::mcp
