/*
 * Keeps the table of tools, publishes it as descriptions and runs a tool by its name. A call finds
 * its row, normalises the arguments, and runs the row's function inside a store transaction with a
 * Work of its own; the result and the collected events come back in a ToolAnswer. Mistakes thrown
 * on the way become an answer with a sentence instead of a result. The table is built once, on
 * first use, and both the descriptions and the lookups read that one copy.
 */
#include "mcp/tools.hpp"

#include "mcp/schemas.hpp"
#include "mcp/tool_runs.hpp"

#include <algorithm>
#include <functional>

namespace companion::mcp {

namespace {

using Run = std::function<Json(Work&, const Json&)>;

// One row of the table. Rows are filled in by position, so the order of the fields matters, above
// all for the three flags: swapping two of them still compiles. In list_tasks, `true, false, true`
// reads as read-only, not destructive, idempotent.
struct Tool {
    const char* name;
    const char* title;
    const char* description;
    // Published as inputSchema, but call() does not test arguments against it. The run function
    // makes its own checks, so a new argument has to be added both here and to that function's
    // onlyFields() list.
    Json input;
    // Published as outputSchema and not compared with the result, so a change to what a tool
    // returns must be repeated here by hand.
    Json output;
    // More than a hint: call() also hands it to the store's transaction, so a tool that writes
    // anything must have false here.
    bool readOnly;
    // Only passed on to the client as a hint; it is set for the two tools that delete records.
    bool destructive;
    // Says whether repeating a call is harmless. log_time has it because its key replays the first
    // answer; start_timer does not, since a second start is refused.
    bool idempotent;
    // Reports a mistake by throwing a Refusal and returns just the structured result; events
    // travel separately, through the Work.
    Run run;
};

// ---- The table ---------------------------------------------------------------------------------

std::vector<Tool> toolTable() {
    // These shapes are shared by several rows, and each row gets its own copy, so changing one
    // here changes every tool that uses it.
    const Json taskResult = object({{"task", taskSchema()}}, {"task"});
    const Json tasksResult = object({{"tasks", listOf(taskSchema())}}, {"tasks"});
    // Only the task is required, and the session may be null: stop_timer returns no session when
    // no timer was running.
    const Json timerResult = object({{"session", nullableSession()}, {"task", taskSchema()}}, {"task"});
    const Json taskAndFlag = object({{"task", taskSchema()}, {"changed", typed("boolean")}}, {"task", "changed"});
    const Json dependencyInput =
        closed({{"task_id", id("the task that waits")}, {"depends_on", id("the task it waits for")}},
               {"task_id", "depends_on"});
    // Serves start_timer and pause_timer; stop_timer has a schema of its own because it also takes
    // a status.
    const Json timerInput = closed({{"task_id", id("the task")}}, {"task_id"});
    // Used as it stands to create a project, where the name is required. The changing tool takes a
    // copy with an id added and requires only that id.
    const Json projectFields = {
        {"name", typed("string", "not empty")},
        {"description", nullable("string")},
        {"color", {{"type", "string"}, {"pattern", "^#[0-9a-fA-F]{6}$"}, {"description", "#rrggbb"}}},
        {"type", enumOf(projectTypes, "default active_project")}};
    Json projectChange = projectFields;
    projectChange["id"] = id("the project to change");
    // The counts are added to a copy, so list_projects shows them while the tools that create and
    // change a project do not promise them.
    Json listedProject = projectSchema();
    listedProject["properties"]["task_count"] = typed("integer");
    listedProject["properties"]["done_count"] = typed("integer");
    const Json hoursRow = object({{"ms", typed("integer")}, {"hours", typed("number")}}, {"ms", "hours"});
    // Builds a report row from hoursRow by merging in more properties: given a date, the row has
    // ms, hours and date. The required list is not extended, so only ms and hours are promised.
    auto row = [&](Json extra) {
        Json schema = hoursRow;
        schema["properties"].update(extra);
        return schema;
    };

    return {
        {"list_tasks", "List tasks",
         "Lists tasks in id order, 50 at a time (limit up to 200), with filters that all apply together: status, "
         "project_id, tag, text (found in the title or description, any case), due_before (an ISO time), and ready "
         "(not done and every dependency done). When more match, the answer has nextCursor: pass it as cursor for the "
         "next page.",
         closed({{"status", enumOf(taskStatuses, "only tasks of this status")},
                 {"project_id", id("only tasks of this project")},
                 {"tag", typed("string", "only tasks with this tag")},
                 {"text", typed("string", "only tasks whose title or description contains this")},
                 {"due_before", typed("string", "only tasks due before this ISO 8601 time")},
                 {"ready", typed("boolean", "only tasks that can be worked on now")},
                 {"cursor", typed("string", "the nextCursor of the previous page")},
                 {"limit", {{"type", "integer"}, {"minimum", 1}, {"maximum", maxPage}}}}),
         object({{"tasks", listOf(taskSchema())}, {"nextCursor", typed("string")}}, {"tasks"}), true, false, true,
         listTasks},
        {"get_task", "Get a task",
         "One task with the time tracked on it, whether its timer runs, its dependencies with their statuses, and the "
         "statuses it may move to.",
         closed({{"id", id("the task")}}, {"id"}),
         object(
             {{"task", taskSchema()},
              {"time_tracked_ms", typed("integer")},
              {"time_tracked", typed("string")},
              {"sessions", typed("integer")},
              {"timer_running", typed("boolean")},
              {"dependencies",
               listOf(object({{"id", typed("integer")}, {"title", nullable("string")}, {"status", typed("string")}}))},
              {"can_become", listOf(typed("string"))}},
             {"task", "time_tracked_ms", "timer_running", "dependencies", "can_become"}),
         true, false, true, getTask},
        {"create_tasks", "Create tasks",
         "Creates 1 to 100 tasks at once; all are created or none. Each needs a title; dependencies and project_id "
         "must name existing records.",
         closed({{"tasks",
                  {{"type", "array"}, {"minItems", 1}, {"maxItems", maxBatch}, {"items", taskFieldsSchema(true)}}}},
                {"tasks"}),
         tasksResult, false, false, false, createTasks},
        {"update_tasks", "Update tasks",
         "Changes fields of 1 to 100 tasks at once; all changes are made or none. A field set to null is cleared. The "
         "status is changed with set_task_status, dependencies with add_dependency and remove_dependency.",
         closed({{"updates",
                  {{"type", "array"}, {"minItems", 1}, {"maxItems", maxBatch}, {"items", taskFieldsSchema(false)}}}},
                {"updates"}),
         tasksResult, false, false, true, updateTasks},
        {"set_task_status", "Set a task's status",
         "Moves a task to another status by the status rules: not_started → in_progress, blocked; in_progress → "
         "paused, blocked, partial_done, done; paused → in_progress, blocked, partial_done, done; blocked → "
         "not_started, in_progress; partial_done → in_progress, done; done → in_progress. Done and partial_done end a "
         "running timer; in_progress starts one.",
         closed({{"id", id("the task")}, {"status", enumOf(taskStatuses, "the new status")}}, {"id", "status"}),
         object({{"task", taskSchema()}, {"session", nullableSession()}, {"changed", typed("boolean")}},
                {"task", "changed"}),
         false, false, true, setTaskStatus},
        {"delete_task", "Delete a task", "Deletes a task and all time tracked on it. This cannot be undone.",
         closed({{"id", id("the task")}}, {"id"}),
         object(
             {{"deleted", object({{"id", typed("integer")}, {"title", typed("string")}, {"status", typed("string")}})},
              {"sessions_deleted", typed("integer")}},
             {"deleted", "sessions_deleted"}),
         false, true, false, deleteTask},
        {"list_projects", "List projects",
         "Lists the projects, with how many tasks each has and how many of them are done.",
         closed({{"type", enumOf(projectTypes, "only projects of this type")}}),
         object({{"projects", listOf(listedProject)}}, {"projects"}), true, false, true, listProjects},
        {"create_project", "Create a project", "Creates a project.", closed(projectFields, {"name"}),
         object({{"project", projectSchema()}}, {"project"}), false, false, false, createProject},
        {"update_project", "Update a project", "Changes a project's name, description, color or type.",
         closed(projectChange, {"id"}), object({{"project", projectSchema()}}, {"project"}), false, false, true,
         updateProject},
        {"add_dependency", "Add a dependency",
         "Makes task_id wait for depends_on. Refused when it would make a cycle of dependencies.", dependencyInput,
         taskAndFlag, false, false, true, addDependency},
        {"remove_dependency", "Remove a dependency", "Makes task_id no longer wait for depends_on.", dependencyInput,
         taskAndFlag, false, false, true, removeDependency},
        {"start_timer", "Start a timer",
         "Starts timing work on a task now and sets it in progress. Several tasks' timers may run at once.", timerInput,
         timerResult, false, false, false, startTimer},
        {"pause_timer", "Pause a timer", "Ends the task's running timer session and sets the task paused.", timerInput,
         timerResult, false, false, false, pauseTimer},
        {"stop_timer", "Stop a timer",
         "Ends the task's running timer session, if any, and sets the task done (or partial_done when status says so).",
         closed({{"task_id", id("the task")},
                 {"status", {{"type", "string"}, {"enum", {"done", "partial_done"}}, {"description", "default done"}}}},
                {"task_id"}),
         timerResult, false, false, false, stopTimer},
        {"running_timers", "Running timers", "The timers running now, with how long each has run.",
         closed(Json::object()),
         object({{"timers", listOf(object({{"session_id", typed("integer")},
                                           {"task_id", typed("integer")},
                                           {"title", nullable("string")},
                                           {"start", typed("string")},
                                           {"elapsed_ms", typed("integer")}}))}},
                {"timers"}),
         true, false, true, runningTimers},
        {"log_time", "Log time",
         "Records time already spent on a task, from start to end (ISO 8601 times). Give each entry a new "
         "idempotency_key: a call retried with the same key and arguments is recorded once and answered the same, "
         "unless the entry was deleted since: then it is recorded again.",
         closed({{"task_id", id("the task")},
                 {"start", typed("string", "ISO 8601 time")},
                 {"end", typed("string", "ISO 8601 time, after start")},
                 {"idempotency_key", typed("string", "unique to this entry of time")}},
                {"task_id", "start", "end", "idempotency_key"}),
         object({{"session", sessionSchema()}, {"task_id", typed("integer")}, {"replayed", typed("boolean")}},
                {"session", "task_id", "replayed"}),
         false, false, true, logTime},
        {"update_session", "Update a session",
         "Changes the start and/or end (ISO 8601 times) of a recorded session. Refused when the end is not after the "
         "start, when the end is in the future, when the session would overlap another session of the same task "
         "(sessions of different tasks may overlap), and when an end is given for a running session (pause_timer or "
         "stop_timer ends it).",
         closed({{"id", id("the session")},
                 {"start", typed("string", "ISO 8601 time")},
                 {"end", typed("string", "ISO 8601 time, after start and not in the future")}},
                {"id"}),
         object({{"session", sessionSchema()}}, {"session"}), false, false, true, updateSession},
        {"delete_session", "Delete a session",
         "Deletes one recorded session and the time it holds. Refused for a running session (stop its timer "
         "first). This cannot be undone here.",
         closed({{"id", id("the session")}}, {"id"}), object({{"deleted", sessionSchema()}}, {"deleted"}), false, true,
         false, deleteSession},
        {"time_report", "Time report",
         "Hours tracked from `from` to `to` (ISO 8601 times), per task, per project and per day. Days are counted in "
         "the time zone utc_offset_minutes gives (default UTC); a running timer counts up to now.",
         closed({{"from", typed("string", "ISO 8601 time")},
                 {"to", typed("string", "ISO 8601 time")},
                 {"utc_offset_minutes", {{"type", "integer"}, {"minimum", -840}, {"maximum", 840}}}},
                {"from", "to"}),
         object({{"from", typed("string")},
                 {"to", typed("string")},
                 {"total_ms", typed("integer")},
                 {"total_hours", typed("number")},
                 {"tasks", listOf(row({{"task_id", typed("integer")},
                                       {"title", typed("string")},
                                       {"project_id", nullable("integer")}}))},
                 {"projects", listOf(row({{"project_id", nullable("integer")}, {"name", typed("string")}}))},
                 {"days", listOf(row({{"date", typed("string")}}))}},
                {"from", "to", "total_ms", "total_hours", "tasks", "projects", "days"}),
         true, false, true, timeReport},
    };
}

// The static local is built on the first call, once even if threads arrive together, and stays at
// one address until the program ends. That is what lets find() hand out pointers into it.
const std::vector<Tool>& tools() {
    static const std::vector<Tool> table = toolTable();
    return table;
}

// Matches the whole name exactly, case included, and gives nullptr when no row has it.
const Tool* find(const std::string& name) {
    // Must stay a reference: with a copy of the table, the returned pointer would dangle as soon
    // as this function ends.
    const auto& table = tools();
    auto found = std::ranges::find_if(table, [&](const Tool& t) { return name == t.name; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace

// Built from the table on the first call and then reused. The run function is the one field of a
// row left out; the flags go out as annotations, and openWorldHint is false for every tool.
const Json& Tools::descriptions() {
    static const Json list = [] {
        Json out = Json::array();
        for (const auto& tool : tools())
            out.push_back({{"name", tool.name},
                           {"title", tool.title},
                           {"description", tool.description},
                           {"inputSchema", tool.input},
                           {"outputSchema", tool.output},
                           {"annotations",
                            {{"title", tool.title},
                             {"readOnlyHint", tool.readOnly},
                             {"destructiveHint", tool.destructive},
                             {"idempotentHint", tool.idempotent},
                             {"openWorldHint", false}}}});
        return out;
    }();
    return list;
}

// Uses the same lookup as call(), so a name accepted here does not make call() throw for an
// unknown tool.
bool Tools::exists(const std::string& name) {
    return find(name) != nullptr;
}

// Runs one tool and answers with either a result and its events or a null result and an error
// sentence. Exceptions other than the four kinds caught below pass through to the caller, so a
// fault is not mistaken for an error the model can put right.
ToolAnswer Tools::call(const std::string& name, const Json& arguments, const std::string& client) {
    const Tool* tool = find(name);
    // Stands outside the try block, so an unknown name reaches the caller as an exception and not
    // as an answer.
    if (!tool) throw std::invalid_argument("no tool named " + name);
    // Null counts as no arguments, which suits a tool such as running_timers. Whole floats become
    // integers here, once for all tools, so a task_id of 5.0 is read as 5.
    const Json args = withWholeNumbers(arguments.is_null() ? Json::object() : arguments);
    // The readers of arguments look fields up by name, so anything but an object is answered
    // before a transaction is opened.
    if (!args.is_object()) return {nullptr, "the arguments must be an object", {}};
    try {
        // The catch clauses stand outside the transaction on purpose: a Refusal has to leave the
        // lambda as an exception. Caught inside, it would look like success and keep whatever the
        // tool had written before it.
        return store_.transaction(
            [&] {
                Work work(store_, client);
                Json result = tool->run(work, args);
                // Moves the events out of the Work, so it has to come after the tool has run and
                // may be done only once.
                auto events = work.takeEvents();
                // Queued inside the transaction, so the events are stored together with the
                // changes they tell of. The loop only reads them, because the same events are
                // moved into the answer afterwards.
                if (queueEvents_)
                    for (const auto& event : events) store_.queueEvent(event.name, event.payload);
                return ToolAnswer{std::move(result), "", std::move(events)};
            },
            tool->readOnly);
    } catch (const Refusal& refusal) {
        // The events list is left empty: those collected before the refusal went with the Work, so
        // no change is announced that was not kept.
        return {nullptr, refusal.what(), {}};
    } catch (const BadRequest& bad) {
        // The shared record checks speak of the window's field names, so a message about "dueDate"
        // is reworded to "due_date", the name the caller used.
        return {nullptr, toolWording(bad.what()), {}};
    } catch (const IdsUsedUp& full) {
        return {nullptr, full.what(), {}};
    } catch (const Busy&) {
        // The other process held the data longer than the store waits: worth a retry, unlike a fault.
        return {nullptr, "the data is busy: another program is changing it; retry in a moment", {}};
    }
}

}  // namespace companion::mcp
