/*
 * Checks repeat rules from the bare functions up to the tools and HTTP routes that use them.
 * repeatRuleProblem returns what is wrong with a rule, and nextOccurrence works out the following
 * due time and the rule to carry on with. Results depend on the process's local time zone, so the
 * tests that compute dates set it through InZone first. The later tests finish repeating tasks and
 * check that one follow-up task is made, announced and linked to the finished one.
 */
#include "repeat_rule.hpp"

#include "api.hpp"
#include "mcp/resources.hpp"
#include "mcp/tools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <tuple>

namespace companion {
namespace {

// Sets the local time zone for one test and puts the one before back.
class InZone {
public:
    // TZ belongs to the whole process, so tests using this must not run in parallel threads.
    explicit InZone(const char* zone) {
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* before = std::getenv("TZ")) before_ = before;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; without it, local time conversions such as
        // localtime_r may keep using the former zone.
        tzset();
    }
    ~InZone() {
        if (before_) setenv("TZ", before_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, possibly in the middle of another test.
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    // Empty when TZ was not set at all, which differs from being set to an empty string, so the
    // destructor unsets it in that case.
    std::optional<std::string> before_;
};

TEST(RepeatRule, AcceptsTheFourFrequenciesAndSaysWhatIsWrongWithOtherRules) {
    // The second value is the exact message expected, or nullopt for a rule that is accepted. The
    // messages also reach callers of the tools, so rewording one breaks the refusal checks further
    // down.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"FREQ=WEEKLY;BYDAY=MO,WE", std::nullopt},
        {"FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20271231", std::nullopt},
        {"FREQ=HOURLY", "a repeat rule needs FREQ of DAILY, WEEKLY, MONTHLY, YEARLY"},
        {"RRULE:FREQ=DAILY", "'RRULE:FREQ=DAILY' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"},
        {"FREQ=DAILY;COUNT=abc", "COUNT must be a whole number from 1"},
        {"FREQ=DAILY;COUNT=2;UNTIL=20271231", "a repeat rule ends either UNTIL a date or after a COUNT, not both"},
        {"FREQ=WEEKLY;BYDAY=XX", "'FREQ=WEEKLY;BYDAY=XX' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"},
        {"", "'' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'"},
    };
    for (const auto& [rule, problem] : cases) EXPECT_EQ(repeatRuleProblem(rule), problem) << rule;
}

// Due times in UTC, chosen as local wall-clock times of each zone.
TEST(RepeatRule, NextOccurrencesKeepTheLocalTimeAndSkipDaysAMonthLacks) {
    // Each case gives the zone, rule, due time and expected next due time, with nullopt where the
    // repetition ends. In the INTERVAL=2 case, 12 March is the Thursday of its week; the week of
    // the 16th is skipped, so Monday the 23rd follows. In the BYMONTHDAY=31 case February has no
    // such day, so January leads straight to March, and 10:00 local moves from 15:00Z to 14:00Z.
    const std::vector<std::tuple<const char*, std::string, std::string, std::optional<std::string>>> cases{
        // Berlin moves to summer time on 29 March 2026: 09:00 stays 09:00 (08:00Z → 07:00Z).
        {"Europe/Berlin", "FREQ=WEEKLY;BYDAY=SA", "2026-03-28T08:00:00.000Z", "2026-04-04T07:00:00.000Z"},
        {"Europe/Berlin", "FREQ=DAILY", "2026-10-24T22:30:00.000Z", "2026-10-25T23:30:00.000Z"},
        // New York moves on 8 March 2026.
        {"America/New_York", "FREQ=DAILY", "2026-03-07T14:00:00.000Z", "2026-03-08T13:00:00.000Z"},
        {"America/New_York", "FREQ=MONTHLY;BYMONTHDAY=31", "2026-01-31T15:00:00.000Z", "2026-03-31T14:00:00.000Z"},
        {"America/New_York", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2028-02-29T17:00:00.000Z", "2032-02-29T17:00:00.000Z"},
        {"America/New_York", "FREQ=MONTHLY;BYDAY=2TU", "2026-03-10T13:00:00.000Z", "2026-04-14T13:00:00.000Z"},
        {"America/New_York", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "2026-03-12T13:00:00.000Z", "2026-03-23T13:00:00.000Z"},
        {"America/New_York", "FREQ=DAILY;UNTIL=20260311T235959", "2026-03-11T13:00:00.000Z", std::nullopt},
        {"America/New_York", "FREQ=DAILY;COUNT=1", "2026-03-11T13:00:00.000Z", std::nullopt},
    };
    for (const auto& [zone, rule, due, expected] : cases) {
        // Constructed anew for each case, so the zone is put back before the next case sets its
        // own.
        InZone inZone(zone);
        // The last argument is when the task was done. It lies months after the due times, yet the
        // expected dates follow directly from the due time: a dated task finished late does not
        // jump ahead to the present.
        auto next = nextOccurrence(rule, due, "2026-12-01T12:00:00.000Z");
        EXPECT_EQ(next ? std::optional(next->dueDate) : std::nullopt, expected) << zone << " " << rule;
    }
}

TEST(RepeatRule, CountsDownAndRepeatsAnUndatedTaskFromTheDayItWasDone) {
    InZone inZone("Europe/Berlin");
    auto counted = nextOccurrence("FREQ=WEEKLY;BYDAY=TU;COUNT=3", "2026-03-10T08:00:00.000Z", "2026-03-10T09:00:00.000Z");
    ASSERT_TRUE(counted);
    // The count includes the occurrence just done, so 3 becomes 2 and the new task carries the
    // lowered rule. At COUNT=1 nothing follows, as the table above shows.
    EXPECT_EQ(counted->repeat, "FREQ=WEEKLY;BYDAY=TU;COUNT=2");
    // Done at 23:15 local on 28 March: due at the next local midnight.
    auto undated = nextOccurrence("FREQ=DAILY", std::nullopt, "2026-03-28T22:15:00.000Z");
    ASSERT_TRUE(undated);
    // Berlin is still at UTC+1 at that midnight, since the clocks change two hours later, so 00:00
    // on 29 March is 23:00Z on the 28th.
    EXPECT_EQ(undated->dueDate, "2026-03-28T23:00:00.000Z");
}

// Gives each test a fresh in-memory store with tools working on it, so ids start at 1 and can be
// written out in the tests.
class RepeatingTools : public ::testing::Test {
protected:
    mcp::ToolAnswer call(const std::string& name, const Json& args) { return tools.call(name, args, "Tester"); }
    // Reduces events to their names, so that one comparison covers both their number and their
    // order.
    static std::vector<std::string> names(const std::vector<Event>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
    // Declared first, so the zone is set before the store and tools exist and is restored after
    // they are destroyed.
    InZone zone{"Europe/Berlin"};
    Store store{":memory:"};
    mcp::Tools tools{store, false};
};

TEST_F(RepeatingTools, CreateAndUpdateTakeARuleAndRefuseABadOne) {
    auto created = call("create_tasks", {{"tasks", {{{"title", "Water"}, {"repeat", "FREQ=WEEKLY;BYDAY=MO,WE"}, {"due_date", "2026-03-11T17:00:00Z"}}}}});
    ASSERT_EQ(created.refusal, "");
    EXPECT_EQ(created.structured["tasks"][0]["repeat"], "FREQ=WEEKLY;BYDAY=MO,WE");
    // A refusal names the position in the list, counted from 1, then the field and the rule's
    // problem. The list is taken whole or not at all, so this call uses up no task.
    EXPECT_EQ(call("create_tasks", {{"tasks", {{{"title", "Tick"}, {"repeat", "FREQ=HOURLY"}}}}}).refusal,
              "task 1 of the list: \"repeat\": a repeat rule needs FREQ of DAILY, WEEKLY, MONTHLY, YEARLY; nothing was created");
    EXPECT_EQ(call("update_tasks", {{"updates", {{{"id", 1}, {"repeat", "FREQ=DAILY;COUNT=0"}}}}}).refusal,
              "change 1 of the list: \"repeat\": COUNT must be a whole number from 1; nothing was changed");
    ASSERT_EQ(call("update_tasks", {{"updates", {{{"id", 1}, {"repeat", "FREQ=MONTHLY;BYDAY=-1FR"}}}}}).refusal, "");
    EXPECT_EQ(call("get_task", {{"id", 1}}).structured["task"]["repeat"], "FREQ=MONTHLY;BYDAY=-1FR");
    auto markdown = mcp::readResource(store, "zandrel://task/1");
    ASSERT_TRUE(markdown);
    // The rule is searched for in the dumped JSON, so the check does not depend on where in the
    // answer the text sits.
    EXPECT_NE(markdown->dump().find("- Repeats: FREQ=MONTHLY;BYDAY=-1FR"), std::string::npos) << markdown->dump();
    // Null ends the repetition; the key stays in the stored task with a null value.
    ASSERT_EQ(call("update_tasks", {{"updates", {{{"id", 1}, {"repeat", nullptr}}}}}).refusal, "");
    EXPECT_TRUE(store.get(Kind::Task, 1)->at("repeat").is_null());
}

TEST_F(RepeatingTools, DoneMakesExactlyOneNextOccurrenceAndAnnouncesIt) {
    call("create_tasks", {{"tasks", {{{"title", "Water"}, {"tags", {"home"}}, {"repeat", "FREQ=WEEKLY;BYDAY=MO,WE"}, {"due_date", "2026-03-11T17:00:00Z"}}}}});
    call("create_tasks", {{"tasks", {{{"title", "Other"}}}}});
    // Gives task 1 a dependency so that the check below can show the next occurrence does not
    // inherit it. Task 2 stays unfinished, which does not stop task 1 from being set to done.
    call("add_dependency", {{"task_id", 1}, {"depends_on", 2}});
    call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    auto done = call("set_task_status", {{"id", 1}, {"status", "done"}});
    ASSERT_EQ(done.refusal, "");
    // The new task is announced before the status that names it, each with its activity entry.
    EXPECT_EQ(names(done.events), (std::vector<std::string>{"task_created", "activity_logged", "task_completed", "timer_paused", "activity_logged"}));
    // The first event carries the complete new task. It has id 3 because Water and Other took 1
    // and 2.
    const Json& next = done.events[0].payload;
    EXPECT_EQ(next["id"], 3);
    EXPECT_EQ(next["title"], "Water");
    EXPECT_EQ(next["status"], "not_started");
    EXPECT_EQ(next["tags"], Json({"home"}));
    EXPECT_EQ(next["dependencies"], Json::array());
    // 11 March 2026 is a Wednesday, so the next of MO and WE is Monday the 16th. Both days come
    // before the clocks change, so the UTC hour stays 17:00.
    EXPECT_EQ(next["due_date"], "2026-03-16T17:00:00.000Z");
    EXPECT_EQ(done.structured["task"]["next_occurrence_id"], 3);
    // The link is stored as well as returned, so it is still on the task when it is reopened and
    // finished again below.
    EXPECT_EQ(store.get(Kind::Task, 1)->at("next_occurrence_id"), 3);
    // Undone and done again, by a tool and by the timer: still the one occurrence.
    call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    call("set_task_status", {{"id", 1}, {"status", "done"}});
    call("set_task_status", {{"id", 1}, {"status", "in_progress"}});
    call("stop_timer", {{"task_id", 1}});
    // Water, Other and the single follow-up of Water.
    EXPECT_EQ(store.all(Kind::Task).size(), 3u);
}

TEST(RepeatingRoutes, APatchToDoneMakesTheOccurrenceUnlessTheChangeNamesOne) {
    InZone zone("America/New_York");
    Store store{":memory:"};
    Api api{store};
    const std::string task = R"({"title":"Pay rent","repeat":"FREQ=MONTHLY;BYMONTHDAY=1","dueDate":"2026-03-01T14:00:00.000Z"})";
    // Two equal tasks, ids 1 and 2: one is finished without naming an occurrence, the other with
    // one.
    ASSERT_EQ(api.handle({"POST", "/api/tasks", task}).status, 201);
    ASSERT_EQ(api.handle({"POST", "/api/tasks", task}).status, 201);
    // From another tool: the companion makes it.
    auto done = api.handle({"PATCH", "/api/tasks/1", R"({"status":"done"})"});
    // Unlike the tool calls above, the route reports no activity_logged events, so just the new
    // task and the completion are expected.
    ASSERT_EQ(done.events.size(), 2u);
    EXPECT_EQ(done.events[0].name, "task_created");
    // 09:00 in New York is 14:00Z on 1 March and 13:00Z on 1 April, after the change to summer
    // time.
    EXPECT_EQ(done.events[0].payload["due_date"], "2026-04-01T13:00:00.000Z");
    EXPECT_EQ(done.events[1].name, "task_completed");
    // From the window, which made it itself and says so.
    ASSERT_EQ(api.handle({"POST", "/api/tasks", R"({"id":9,"title":"Pay rent","repeat":"FREQ=MONTHLY;BYMONTHDAY=1"})"}).status, 201);
    auto fromWindow = api.handle({"PATCH", "/api/tasks/2", R"({"status":"done","nextOccurrenceId":9})"});
    // Naming nextOccurrenceId suppresses the automatic task, so there is no task_created event;
    // otherwise the rent would appear twice.
    ASSERT_EQ(fromWindow.events.size(), 1u);
    EXPECT_EQ(fromWindow.events[0].name, "task_completed");
    EXPECT_EQ(fromWindow.events[0].payload["next_occurrence_id"], 9);
    // Ids 1 and 2, the occurrence made for task 1, and task 9.
    EXPECT_EQ(store.all(Kind::Task).size(), 4u);
    EXPECT_EQ(api.handle({"PATCH", "/api/tasks/1", R"({"repeat":"FREQ=SECONDLY"})"}).status, 400);
}

}  // namespace
}  // namespace companion
