#include "mcp/tools.hpp"

#include "mcp/clock.hpp"
#include "mcp/task_rules.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace companion::mcp {

namespace {

// A mistake the model can put right: the call is answered with isError and this sentence.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::vector<std::string> statuses{"not_started", "in_progress", "paused", "blocked", "partial_done", "done"};
const std::vector<std::string> priorities{"low", "medium", "high", "critical"};
const std::vector<std::string> projectTypes{"active_project", "project_idea"};
constexpr int maxBatch = 100;
constexpr int defaultPage = 50;
constexpr int maxPage = 200;
// About nineteen years: more is a mistake, and far more would not fit the record's milliseconds.
constexpr double maxEstimateMinutes = 1e7;

// ---- JSON Schemas -------------------------------------------------------------------------------

Json object(Json properties, std::vector<std::string> required = {}) {
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}
// Input objects name every field they take.
Json closed(Json properties, std::vector<std::string> required = {}) {
    Json schema = object(std::move(properties), std::move(required));
    schema["additionalProperties"] = false;
    return schema;
}
Json typed(const char* type, const char* description = nullptr) {
    Json schema = {{"type", type}};
    if (description) schema["description"] = description;
    return schema;
}
Json nullable(const char* type) {
    return {{"type", {type, "null"}}};
}
Json listOf(Json items) {
    return {{"type", "array"}, {"items", std::move(items)}};
}
Json oneOf(const std::vector<std::string>& values, const char* description) {
    return {{"type", "string"}, {"enum", values}, {"description", description}};
}
Json id(const char* description) {
    return {{"type", "integer"}, {"minimum", 1}, {"description", description}};
}

const Json& taskSchema() {
    static const Json schema = object(
        {{"id", typed("integer")},
         {"title", typed("string")},
         {"description", nullable("string")},
         {"status", oneOf(statuses, "the task's status")},
         {"priority", oneOf(priorities, "the task's priority")},
         {"project_id", nullable("integer")},
         {"dependencies", listOf(typed("integer"))},
         {"links", listOf(object({{"label", typed("string")}, {"url", typed("string")}}))},
         {"tags", listOf(typed("string"))},
         {"due_date", nullable("string")},
         {"estimated_time", {{"type", {"number", "null"}}, {"description", "milliseconds"}}},
         {"created_at", typed("string")},
         {"updated_at", typed("string")}},
        {"id", "title", "status", "priority", "dependencies"});
    return schema;
}
const Json& projectSchema() {
    static const Json schema = object({{"id", typed("integer")},
                                       {"name", typed("string")},
                                       {"description", nullable("string")},
                                       {"color", typed("string")},
                                       {"type", oneOf(projectTypes, "the project's type")},
                                       {"created_at", typed("string")}},
                                      {"id", "name"});
    return schema;
}
const Json& sessionSchema() {
    static const Json schema =
        object({{"id", typed("integer")}, {"task_id", typed("integer")}, {"start", typed("string")}, {"end", nullable("string")}},
               {"id", "task_id", "start"});
    return schema;
}
Json nullableSession() {
    Json schema = sessionSchema();
    schema["type"] = {"object", "null"};
    return schema;
}
// The fields a task is created or changed with.
Json taskFieldsSchema(bool creation) {
    Json fields = {
        {"title", typed("string", "a short title, not empty")},
        {"description", {{"type", {"string", "null"}}, {"description", "Markdown"}}},
        {"priority", oneOf(priorities, "default medium")},
        {"project_id", {{"type", {"integer", "null"}}, {"description", "the project it belongs to; null for none"}}},
        {"tags", listOf(typed("string"))},
        {"due_date", {{"type", {"string", "null"}}, {"description", "a date (2026-12-20) or an ISO 8601 time"}}},
        {"estimated_minutes", {{"type", {"number", "null"}}, {"minimum", 0}}},
        {"links", listOf(closed({{"label", typed("string")}, {"url", typed("string")}}, {"url"}))},
    };
    if (creation) {
        fields["status"] = oneOf(statuses, "default not_started");
        fields["dependencies"] = {{"type", "array"}, {"items", id("a task this one waits for")}};
        return closed(fields, {"title"});
    }
    fields["id"] = id("the task to change");
    return closed(fields, {"id"});
}

// ---- What a tool reads and writes ----------------------------------------------------------------

// One call's view of the store: the records it reads, the changes it announces and logs.
class Work {
public:
    Work(Store& store, std::string client) : store_(store), client_(std::move(client)) {}

    Json task(const Json& value) { return record(Kind::Task, value, "task", "list_tasks"); }
    Json project(const Json& value) { return record(Kind::Project, value, "project", "list_projects"); }

    void put(Kind kind, const Json& record) { store_.put(kind, record); }
    void announce(std::string name, Json payload) { events_.push_back({std::move(name), std::move(payload)}); }

    // An entry in the activity log, as the window writes for the same change, marked as the assistant's.
    void log(const std::string& action, const std::string& title, const char* entityType, std::optional<long long> entityId) {
        Json body = {{"action", action}, {"title", title}, {"detail", client_.empty() ? "through MCP" : "by " + client_ + " through MCP"}};
        if (entityType) body["entityType"] = entityType;
        if (entityId) body["entityId"] = *entityId;
        Json entry = newActivity(body, store_.nextId(Kind::Activity), nowText());
        store_.put(Kind::Activity, entry);
        announce("activity_logged", entry);
    }

    std::optional<Json> openSession(long long taskId) {
        for (auto& session : store_.sessionsOf(taskId))
            if (session["end"].is_null()) return session;
        return std::nullopt;
    }
    Json closeSession(Json session, const std::string& now) {
        session["end"] = now;
        store_.put(Kind::Session, session);
        return session;
    }
    Json openNewSession(long long taskId, const std::string& start) {
        Json session = {{"id", store_.nextId(Kind::Session)}, {"task_id", taskId}, {"start", start}, {"end", nullptr}};
        store_.put(Kind::Session, session);
        return session;
    }

    Store& store() { return store_; }
    std::vector<Event> takeEvents() { return std::move(events_); }

private:
    Json record(Kind kind, const Json& value, const char* label, const char* lister) {
        auto key = idOf(value);
        if (!key) throw Refusal(std::string("the ") + label + " id must be a positive whole number");
        auto found = store_.get(kind, *key);
        if (!found) throw Refusal("there is no " + std::string(label) + " " + std::to_string(*key) + "; " + lister + " shows the ones there are");
        return *found;
    }

    Store& store_;
    std::string client_;
    std::vector<Event> events_;
};

// ---- Arguments -------------------------------------------------------------------------------

const Json& argument(const Json& args, const char* name) {
    static const Json absent;
    return args.contains(name) ? args[name] : absent;
}
void onlyFields(const Json& args, std::initializer_list<const char*> names) {
    for (const auto& item : args.items()) {
        const std::string& name = item.key();
        if (std::ranges::none_of(names, [&](const char* n) { return name == n; })) {
            std::string list;
            for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
            throw Refusal("unknown argument \"" + name + "\"; this tool takes " + list);
        }
    }
}
std::string text(const Json& args, const char* name) {
    const Json& value = argument(args, name);
    if (!value.is_string()) throw Refusal(std::string("\"") + name + "\" must be text");
    return value;
}
std::string status(const Json& value, const char* name) {
    if (!value.is_string() || std::ranges::find(statuses, value.get<std::string>()) == statuses.end())
        throw Refusal(std::string("\"") + name + "\" must be one of not_started, in_progress, paused, blocked, partial_done, done");
    return value;
}
long long moment(const Json& args, const char* name) {
    const Json& value = argument(args, name);
    auto ms = value.is_string() ? millisecondsOf(value) : std::nullopt;
    if (!ms) throw Refusal(std::string("\"") + name + "\" must be an ISO 8601 time such as 2026-12-15T09:00:00Z");
    return *ms;
}

// Errors of the shared record checks name the window's fields; these are the names the tools use.
std::string toolWording(std::string message) {
    for (auto [from, to] : {std::pair{"\"projectId\"", "\"project_id\""}, {"\"dueDate\"", "\"due_date\""}, {"\"estimatedTime\"", "\"estimated_minutes\""}}) {
        for (auto at = message.find(from); at != std::string::npos; at = message.find(from)) message.replace(at, std::string(from).size(), to);
    }
    return message;
}

// The body the window's routes take, made from a tool's task fields.
Json taskBody(const Json& fields, bool creation) {
    if (!fields.is_object()) throw Refusal("each task must be an object with at least a title");
    Json body = Json::object();
    for (const auto& [name, value] : fields.items()) {
        if (name == "project_id") body["projectId"] = value;
        else if (name == "due_date") {
            auto ms = value.is_string() ? millisecondsOf(value) : std::nullopt;
            if (!value.is_null() && !ms) throw Refusal("\"due_date\" must be a date such as 2026-12-20, or null");
            body["dueDate"] = value.is_null() ? Json() : Json(isoText(*ms));
        } else if (name == "estimated_minutes") {
            if (!value.is_null() && (!value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= maxEstimateMinutes)))
                throw Refusal("\"estimated_minutes\" must be a number of minutes from 0 to 10000000");
            body["estimatedTime"] = value.is_null() ? Json() : Json(std::llround(value.get<double>() * 60000));
        } else if (name == "status" && !creation) throw Refusal("the status is changed with set_task_status, which follows the status rules");
        else if (name == "dependencies" && !creation) throw Refusal("dependencies are changed with add_dependency and remove_dependency");
        else if (name == "id" && !creation) continue;
        else if (name == "title" || name == "description" || name == "priority" || name == "tags" || name == "links" || name == "status" || name == "dependencies")
            body[name] = value;
        else throw Refusal("unknown task field \"" + name + "\"");
    }
    return body;
}

// ---- The tools ---------------------------------------------------------------------------------

using Run = std::function<Json(Work&, const Json&)>;

struct Tool {
    const char* name;
    const char* title;
    const char* description;
    Json input;
    Json output;
    bool readOnly;
    bool destructive;
    bool idempotent;
    Run run;
};

// What a task change announces: a change of the status alone has events of its own.
const char* statusEvent(const std::string& status) {
    if (status == "done") return "task_completed";
    if (status == "partial_done") return "task_partial_done";
    return "task_status_changed";
}

Json withStatus(Work& work, Json task, const std::string& status, const std::string& now) {
    task["status"] = status;
    task["updated_at"] = now;
    work.put(Kind::Task, task);
    return task;
}

void checkProject(Work& work, const Json& task) {
    if (!task["project_id"].is_null()) work.project(task["project_id"]);
}

// ---- list_tasks

std::string cursorFor(long long lastId) {
    std::string raw = "tasks after " + std::to_string(lastId);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
    std::string cursor = encoded;
    g_free(encoded);
    return cursor;
}
long long afterCursor(const Json& value) {
    if (value.is_null()) return 0;
    if (!value.is_string()) throw Refusal("\"cursor\" must be the nextCursor text of an earlier answer");
    gsize length = 0;
    guchar* decoded = g_base64_decode(value.get_ref<const std::string&>().c_str(), &length);
    std::string raw(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    long long after = 0;
    if (!raw.starts_with("tasks after ") || std::sscanf(raw.c_str() + 12, "%lld", &after) != 1 || after < 0)
        throw Refusal("that cursor is not one this server gave; call list_tasks again without it");
    return after;
}

bool containsText(const Json& task, const std::string& needle) {
    auto lower = [](std::string s) {
        std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    std::string wanted = lower(needle);
    if (lower(task.value("title", "")).find(wanted) != std::string::npos) return true;
    const Json& description = task["description"];
    return description.is_string() && lower(description.get<std::string>()).find(wanted) != std::string::npos;
}

Json listTasks(Work& work, const Json& args) {
    onlyFields(args, {"status", "project_id", "tag", "text", "due_before", "ready", "cursor", "limit"});
    std::optional<std::string> wantedStatus;
    if (args.contains("status")) wantedStatus = status(args["status"], "status");
    std::optional<long long> project;
    if (args.contains("project_id")) {
        project = idOf(args["project_id"]);
        if (!project) throw Refusal("\"project_id\" must be a project's id");
    }
    std::optional<std::string> tag, needle;
    if (args.contains("tag")) tag = text(args, "tag");
    if (args.contains("text")) needle = text(args, "text");
    std::optional<long long> dueBefore;
    if (args.contains("due_before")) dueBefore = moment(args, "due_before");
    bool ready = false;
    if (args.contains("ready")) {
        if (!args["ready"].is_boolean()) throw Refusal("\"ready\" must be true or false");
        ready = args["ready"];
    }
    int limit = defaultPage;
    if (args.contains("limit")) {
        if (!args["limit"].is_number_integer() || args["limit"] < 1 || args["limit"] > maxPage) throw Refusal("\"limit\" must be a whole number from 1 to 200");
        limit = args["limit"];
    }
    long long after = afterCursor(argument(args, "cursor"));

    std::unordered_map<long long, std::string> statusOf;
    if (ready) statusOf = work.store().fieldOfAll(Kind::Task, "$.status");
    auto matches = [&](const Json& task) {
        if (wantedStatus && task["status"] != *wantedStatus) return false;
        if (project && task["project_id"] != *project) return false;
        if (tag && std::ranges::find(task["tags"], Json(*tag)) == task["tags"].end()) return false;
        if (needle && !containsText(task, *needle)) return false;
        if (dueBefore) {
            auto due = task["due_date"].is_string() ? millisecondsOf(task["due_date"]) : std::nullopt;
            if (!due || *due >= *dueBefore) return false;
        }
        if (ready) {
            if (task["status"] == "done") return false;
            for (const auto& dependency : task["dependencies"]) {
                auto found = statusOf.find(dependency.get<long long>());
                // A dependency that no longer exists holds nothing up, as in the window.
                if (found != statusOf.end() && found->second != "done") return false;
            }
        }
        return true;
    };
    Json tasks = Json::array();
    bool more = false;
    work.store().eachAfter(Kind::Task, after, [&](Json task) {
        if (!matches(task)) return true;
        if (static_cast<int>(tasks.size()) == limit) {
            more = true;
            return false;
        }
        tasks.push_back(std::move(task));
        return true;
    });
    Json result = {{"tasks", tasks}};
    if (more) result["nextCursor"] = cursorFor(tasks.back()["id"].get<long long>());
    return result;
}

// ---- get_task

Json brief(const Json& task) {
    return {{"id", task["id"]}, {"title", task["title"]}, {"status", task["status"]}};
}

Json getTask(Work& work, const Json& args) {
    onlyFields(args, {"id"});
    Json task = work.task(argument(args, "id"));
    long long now = nowMilliseconds(), total = 0;
    bool running = false;
    auto sessions = work.store().sessionsOf(task["id"]);
    for (const auto& session : sessions) {
        total += sessionLength(session, now);
        running = running || session["end"].is_null();
    }
    Json dependencies = Json::array();
    for (const auto& dependency : task["dependencies"]) {
        if (auto found = work.store().get(Kind::Task, dependency)) dependencies.push_back(brief(*found));
        else dependencies.push_back({{"id", dependency}, {"title", nullptr}, {"status", "deleted"}});
    }
    return {{"task", task},
            {"time_tracked_ms", total},
            {"time_tracked", lengthText(total)},
            {"sessions", sessions.size()},
            {"timer_running", running},
            {"dependencies", dependencies},
            {"can_become", nextStatuses(task["status"].get<std::string>())}};
}

// ---- create_tasks, update_tasks, delete_task

Json createTasks(Work& work, const Json& args) {
    onlyFields(args, {"tasks"});
    const Json& list = argument(args, "tasks");
    if (!list.is_array() || list.empty() || list.size() > maxBatch) throw Refusal("\"tasks\" must be a list of 1 to 100 tasks, each with at least a title");
    const auto now = nowText();
    long long next = work.store().nextId(Kind::Task);
    Json created = Json::array();
    for (std::size_t i = 0; i < list.size(); i++) {
        try {
            Json task = newTask(taskBody(list[i], true), next++, now);
            checkProject(work, task);
            for (const auto& dependency : task["dependencies"]) work.task(dependency);
            created.push_back(task);
        } catch (const std::exception& e) {
            throw Refusal("task " + std::to_string(i + 1) + " of the list: " + toolWording(e.what()) + "; nothing was created");
        }
    }
    for (const auto& task : created) work.put(Kind::Task, task);
    if (created.size() == 1) {
        work.announce("task_created", created[0]);
        work.log("task_created", "Created: " + created[0]["title"].get<std::string>(), "task", created[0]["id"].get<long long>());
    } else {
        work.announce("tasks_bulk_created", {{"tasks", created}});
        work.log("tasks_bulk_created", "Created " + std::to_string(created.size()) + " tasks", "task", std::nullopt);
    }
    return {{"tasks", created}};
}

Json updateTasks(Work& work, const Json& args) {
    onlyFields(args, {"updates"});
    const Json& list = argument(args, "updates");
    if (!list.is_array() || list.empty() || list.size() > maxBatch) throw Refusal("\"updates\" must be a list of 1 to 100 changes, each with the task's id");
    const auto now = nowText();
    Json changed = Json::array();
    std::set<long long> seen;
    for (std::size_t i = 0; i < list.size(); i++) {
        const Json& update = list[i];
        try {
            if (!update.is_object()) throw Refusal("it must be an object with the task's id and the fields to change");
            Json task = work.task(argument(update, "id"));
            if (!seen.insert(task["id"].get<long long>()).second) throw Refusal("task " + task["id"].dump() + " is named twice");
            Json next = changedTask(task, taskBody(update, false), now);
            checkProject(work, next);
            changed.push_back(next);
        } catch (const std::exception& e) {
            throw Refusal("change " + std::to_string(i + 1) + " of the list: " + toolWording(e.what()) + "; nothing was changed");
        }
    }
    for (const auto& task : changed) {
        work.put(Kind::Task, task);
        work.announce("task_updated", task);
        work.log("task_updated", "Updated: " + task["title"].get<std::string>(), "task", task["id"].get<long long>());
    }
    return {{"tasks", changed}};
}

Json deleteTask(Work& work, const Json& args) {
    onlyFields(args, {"id"});
    Json task = work.task(argument(args, "id"));
    long long id = task["id"];
    auto sessions = work.store().sessionsOf(id);
    work.store().remove(Kind::Task, id);
    work.store().removeSessionsOf(id);
    work.announce("task_deleted", {{"id", id}});
    work.log("task_deleted", "Deleted: " + task["title"].get<std::string>(), "task", std::nullopt);
    return {{"deleted", brief(task)}, {"sessions_deleted", sessions.size()}};
}

// ---- set_task_status

// The refusal for a move the status rules do not allow, saying what to do instead.
Refusal notAllowed(const Json& task, const std::string& to) {
    const std::string from = task["status"];
    const std::string id = task["id"].dump();
    // A step through in_progress is the way most moves are made possible.
    if (from != "in_progress" && canTransition(from, "in_progress") && canTransition("in_progress", to))
        return Refusal("task " + id + " is " + spaced(from) + "; set its status to in_progress first");
    std::string allowed;
    for (auto next : nextStatuses(from)) allowed += (allowed.empty() ? "" : ", ") + std::string(next);
    return Refusal("task " + id + " is " + spaced(from) + " and cannot become " + spaced(to) + "; from " + from + " it can become " + allowed);
}

Json setTaskStatus(Work& work, const Json& args) {
    onlyFields(args, {"id", "status"});
    Json task = work.task(argument(args, "id"));
    const std::string next = status(argument(args, "status"), "status");
    const std::string previous = task["status"];
    if (previous == next) return {{"task", task}, {"session", nullptr}, {"changed", false}};
    if (!canTransition(previous, next)) throw notAllowed(task, next);
    const auto now = nowText();
    long long id = task["id"];
    task = withStatus(work, task, next, now);
    work.announce(statusEvent(next), task);
    // As in the window: done and partial done end the running session, in progress starts one.
    Json session = nullptr;
    if (next == "done" || next == "partial_done") {
        if (auto open = work.openSession(id)) {
            session = work.closeSession(*open, now);
            work.announce("timer_paused", {{"session", session}});
        }
    } else if (next == "in_progress" && !work.openSession(id)) {
        session = work.openNewSession(id, now);
        work.announce("timer_started", {{"session", session}});
    }
    const std::string title = task["title"];
    if (next == "done") work.log("task_completed", "Completed: " + title, "task", id);
    else if (next == "partial_done") work.log("task_partial_done", "Partial done: " + title, "task", id);
    else work.log("task_status_changed", title + " → " + spaced(next), "task", id);
    return {{"task", task}, {"session", session}, {"changed", true}};
}

// ---- projects

Json projectBody(const Json& args, std::initializer_list<const char*> names) {
    onlyFields(args, names);
    Json body = args;
    body.erase("id");
    return body;
}

Json listProjects(Work& work, const Json& args) {
    onlyFields(args, {"type"});
    std::optional<std::string> type;
    if (args.contains("type")) {
        if (!args["type"].is_string() || std::ranges::find(projectTypes, args["type"].get<std::string>()) == projectTypes.end())
            throw Refusal("\"type\" must be active_project or project_idea");
        type = args["type"];
    }
    std::map<long long, std::pair<int, int>> counts;
    work.store().eachAfter(Kind::Task, 0, [&](Json task) {
        if (auto project = idOf(task["project_id"])) {
            counts[*project].first++;
            if (task["status"] == "done") counts[*project].second++;
        }
        return true;
    });
    Json projects = Json::array();
    for (auto& project : work.store().all(Kind::Project)) {
        if (type && project["type"] != *type) continue;
        auto [tasks, done] = counts[project["id"].get<long long>()];
        project["task_count"] = tasks;
        project["done_count"] = done;
        projects.push_back(project);
    }
    return {{"projects", projects}};
}

Json createProject(Work& work, const Json& args) {
    Json body = projectBody(args, {"name", "description", "color", "type"});
    Json project;
    try {
        project = newProject(body, work.store().nextId(Kind::Project), nowText());
    } catch (const BadRequest& e) {
        throw Refusal(e.what());
    }
    work.put(Kind::Project, project);
    work.announce("project_created", project);
    work.log("project_created", "Created project: " + project["name"].get<std::string>(), "project", project["id"].get<long long>());
    return {{"project", project}};
}

Json updateProject(Work& work, const Json& args) {
    Json body = projectBody(args, {"id", "name", "description", "color", "type"});
    Json project = work.project(argument(args, "id"));
    try {
        project = changedProject(project, body);
    } catch (const BadRequest& e) {
        throw Refusal(e.what());
    }
    work.put(Kind::Project, project);
    work.announce("project_updated", project);
    work.log("project_updated", "Updated project: " + project["name"].get<std::string>(), "project", project["id"].get<long long>());
    return {{"project", project}};
}

// ---- dependencies

DependencyMap dependencyGraph(Store& store) {
    DependencyMap graph;
    store.eachAfter(Kind::Task, 0, [&](Json task) {
        auto& edges = graph[task["id"].get<long long>()];
        for (const auto& dependency : task["dependencies"]) edges.push_back(dependency.get<long long>());
        return true;
    });
    return graph;
}

Json addDependency(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "depends_on"});
    Json task = work.task(argument(args, "task_id"));
    Json dependency = work.task(argument(args, "depends_on"));
    long long id = task["id"], on = dependency["id"];
    if (id == on) throw Refusal("a task cannot depend on itself");
    if (std::ranges::find(task["dependencies"], Json(on)) != task["dependencies"].end()) return {{"task", task}, {"changed", false}};
    if (auto cycle = cycleIfAdded(dependencyGraph(work.store()), id, on))
        throw Refusal("adding " + std::to_string(on) + " would make a cycle " + pathText(*cycle) + "; remove one of those dependencies first");
    task["dependencies"].push_back(on);
    task["updated_at"] = nowText();
    work.put(Kind::Task, task);
    work.announce("task_updated", task);
    work.log("dependency_added", "Dependencies updated for: " + task["title"].get<std::string>(), "task", id);
    return {{"task", task}, {"changed", true}};
}

Json removeDependency(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "depends_on"});
    Json task = work.task(argument(args, "task_id"));
    auto on = idOf(argument(args, "depends_on"));
    if (!on) throw Refusal("\"depends_on\" must be a task's id");
    Json& dependencies = task["dependencies"];
    auto found = std::ranges::find(dependencies, Json(*on));
    if (found == dependencies.end()) return {{"task", task}, {"changed", false}};
    dependencies.erase(found);
    task["updated_at"] = nowText();
    work.put(Kind::Task, task);
    work.announce("task_updated", task);
    work.log("dependency_removed", "Dependency removed from: " + task["title"].get<std::string>(), "task", task["id"].get<long long>());
    return {{"task", task}, {"changed", true}};
}

// ---- timers

Json startTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    if (auto open = work.openSession(id))
        throw Refusal("the timer of task " + std::to_string(id) + " is already running (since " + open->at("start").get<std::string>() +
                      "); pause_timer or stop_timer ends it");
    const std::string previous = task["status"];
    // Finished work is reopened on purpose, not by starting its timer.
    if (previous == "done" || (previous != "in_progress" && !canTransition(previous, "in_progress")))
        throw Refusal("task " + std::to_string(id) + " is " + spaced(previous) + "; set its status to in_progress first");
    const auto now = nowText();
    Json session = work.openNewSession(id, now);
    task = withStatus(work, task, "in_progress", now);
    work.announce("timer_started", {{"session", session}, {"task_id", id}});
    work.log("timer_started", "Started: " + task["title"].get<std::string>(), "task", id);
    return {{"session", session}, {"task", task}};
}

Json pauseTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    auto open = work.openSession(id);
    if (!open) throw Refusal("the timer of task " + std::to_string(id) + " is not running; start_timer starts it");
    const auto now = nowText();
    Json session = work.closeSession(*open, now);
    task = withStatus(work, task, "paused", now);
    work.announce("timer_paused", {{"session", session}, {"task_id", id}});
    work.log("timer_paused", "Paused: " + task["title"].get<std::string>(), "task", id);
    return {{"session", session}, {"task", task}};
}

Json stopTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "status"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    std::string finalStatus = args.contains("status") ? status(args["status"], "status") : "done";
    if (finalStatus != "done" && finalStatus != "partial_done") throw Refusal("\"status\" must be done or partial_done");
    const std::string previous = task["status"];
    if (previous != finalStatus && !canTransition(previous, finalStatus)) throw notAllowed(task, finalStatus);
    const auto now = nowText();
    auto open = work.openSession(id);
    Json session = open ? work.closeSession(*open, now) : Json();
    task = withStatus(work, task, finalStatus, now);
    work.announce("timer_stopped", {{"session", session}, {"task_id", id}, {"task_status", finalStatus}});
    const std::string title = task["title"];
    if (finalStatus == "done") work.log("task_completed", "Completed: " + title, "task", id);
    else work.log("task_partial_done", "Partial done: " + title, "task", id);
    return {{"session", session}, {"task", task}};
}

Json runningTimers(Work& work, const Json& args) {
    onlyFields(args, {});
    long long now = nowMilliseconds();
    Json timers = Json::array();
    for (const auto& session : work.store().openSessions()) {
        auto task = work.store().get(Kind::Task, session["task_id"]);
        timers.push_back({{"session_id", session["id"]},
                          {"task_id", session["task_id"]},
                          {"title", task ? (*task)["title"] : Json()},
                          {"start", session["start"]},
                          {"elapsed_ms", sessionLength(session, now)}});
    }
    return {{"timers", timers}};
}

// ---- log_time

Json logTime(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "start", "end", "idempotency_key"});
    const std::string key = text(args, "idempotency_key");
    if (key.empty() || key.size() > 200) throw Refusal("\"idempotency_key\" must be a text of 1 to 200 characters, new for each entry of time");
    Json call = args;
    if (auto earlier = work.store().remembered("log_time " + key)) {
        // The same call again (a retry) gets the first answer; another call under the key is a mistake.
        if ((*earlier)["call"] != call)
            throw Refusal("the idempotency key \"" + key + "\" was already used for another entry of time; use a new key");
        Json answer = (*earlier)["answer"];
        answer["replayed"] = true;
        return answer;
    }
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    long long start = moment(args, "start"), end = moment(args, "end");
    if (end <= start) throw Refusal("\"end\" must be after \"start\"");
    if (end > nowMilliseconds() + 60000) throw Refusal("\"end\" is in the future; log_time records time already spent (start_timer times work now)");
    long long now = nowMilliseconds();
    for (const auto& session : work.store().sessionsOf(id)) {
        long long from = millisecondsOf(session["start"]).value_or(0);
        long long to = from + sessionLength(session, now);
        if (start < to && from < end)
            throw Refusal("that time overlaps session " + session["id"].dump() + " of task " + std::to_string(id) + " (" + isoText(from) + " to " +
                          isoText(to) + "); choose a time outside it");
    }
    Json session = {{"id", work.store().nextId(Kind::Session)}, {"task_id", id}, {"start", isoText(start)}, {"end", isoText(end)}};
    work.put(Kind::Session, session);
    // A closed session arrives in the window as the end of a timer, without a change of status.
    work.announce("timer_stopped", {{"session", session}});
    work.log("time_logged", "Logged " + lengthText(end - start) + " on: " + task["title"].get<std::string>(), "task", id);
    Json answer = {{"session", session}, {"task_id", id}, {"replayed", false}};
    work.store().remember("log_time " + key, {{"call", call}, {"answer", answer}});
    return answer;
}

// ---- time_report

double hours(long long ms) {
    return std::round(ms / 36000.0) / 100.0;
}

Json timeReport(Work& work, const Json& args) {
    onlyFields(args, {"from", "to", "utc_offset_minutes"});
    long long from = moment(args, "from"), to = moment(args, "to");
    if (to <= from) throw Refusal("\"to\" must be after \"from\"");
    long long offset = 0;
    if (args.contains("utc_offset_minutes")) {
        if (!args["utc_offset_minutes"].is_number_integer() || std::abs(args["utc_offset_minutes"].get<long long>()) > 14 * 60)
            throw Refusal("\"utc_offset_minutes\" must be a whole number from -840 to 840");
        offset = args["utc_offset_minutes"].get<long long>() * 60000;
    }
    long long now = nowMilliseconds();
    constexpr long long day = 24LL * 3600 * 1000;
    std::map<long long, long long> perTask, perDay;
    std::map<std::optional<long long>, long long> perProject;
    std::unordered_map<long long, Json> tasks;
    work.store().eachAfter(Kind::Task, 0, [&](Json task) {
        tasks.emplace(task["id"].get<long long>(), std::move(task));
        return true;
    });
    long long total = 0;
    for (const auto& session : work.store().all(Kind::Session)) {
        auto start = millisecondsOf(session["start"]);
        if (!start) continue;
        long long end = *start + sessionLength(session, now);
        long long a = std::max(*start, from), b = std::min(end, to);
        if (b <= a) continue;
        auto task = tasks.find(session["task_id"].get<long long>());
        if (task == tasks.end()) continue;
        total += b - a;
        perTask[task->first] += b - a;
        perProject[idOf(task->second["project_id"])] += b - a;
        // Split over the days it spans, in the caller's time zone.
        for (long long at = a; at < b;) {
            long long local = at + offset;
            long long dayStart = (local / day - (local % day < 0 ? 1 : 0)) * day - offset;
            long long until = std::min(b, dayStart + day);
            perDay[dayStart] += until - at;
            at = until;
        }
    }
    Json taskRows = Json::array(), projectRows = Json::array(), dayRows = Json::array();
    for (auto [id, ms] : perTask)
        taskRows.push_back({{"task_id", id}, {"title", tasks[id]["title"]}, {"project_id", tasks[id]["project_id"]}, {"ms", ms}, {"hours", hours(ms)}});
    for (auto [id, ms] : perProject) {
        auto project = id ? work.store().get(Kind::Project, *id) : std::nullopt;
        projectRows.push_back({{"project_id", project ? Json(*id) : Json()}, {"name", project ? (*project)["name"] : Json("Unassigned")}, {"ms", ms}, {"hours", hours(ms)}});
    }
    for (auto [start, ms] : perDay) dayRows.push_back({{"date", isoText(start + offset).substr(0, 10)}, {"ms", ms}, {"hours", hours(ms)}});
    return {{"from", isoText(from)}, {"to", isoText(to)}, {"total_ms", total}, {"total_hours", hours(total)},
            {"tasks", taskRows}, {"projects", projectRows}, {"days", dayRows}};
}

// ---- The table ---------------------------------------------------------------------------------

std::vector<Tool> toolTable() {
    const Json taskResult = object({{"task", taskSchema()}}, {"task"});
    const Json tasksResult = object({{"tasks", listOf(taskSchema())}}, {"tasks"});
    const Json timerResult = object({{"session", nullableSession()}, {"task", taskSchema()}}, {"task"});
    const Json taskAndFlag = object({{"task", taskSchema()}, {"changed", typed("boolean")}}, {"task", "changed"});
    const Json dependencyInput =
        closed({{"task_id", id("the task that waits")}, {"depends_on", id("the task it waits for")}}, {"task_id", "depends_on"});
    const Json timerInput = closed({{"task_id", id("the task")}}, {"task_id"});
    const Json projectFields = {{"name", typed("string", "not empty")},
                                {"description", nullable("string")},
                                {"color", {{"type", "string"}, {"pattern", "^#[0-9a-fA-F]{6}$"}, {"description", "#rrggbb"}}},
                                {"type", oneOf(projectTypes, "default active_project")}};
    Json projectChange = projectFields;
    projectChange["id"] = id("the project to change");
    Json listedProject = projectSchema();
    listedProject["properties"]["task_count"] = typed("integer");
    listedProject["properties"]["done_count"] = typed("integer");
    const Json hoursRow = object({{"ms", typed("integer")}, {"hours", typed("number")}}, {"ms", "hours"});
    auto row = [&](Json extra) {
        Json schema = hoursRow;
        schema["properties"].update(extra);
        return schema;
    };

    return {
        {"list_tasks", "List tasks",
         "Lists tasks in id order, 50 at a time (limit up to 200), with filters that all apply together: status, project_id, tag, text "
         "(found in the title or description, any case), due_before (an ISO time), and ready (not done and every dependency done). When "
         "more match, the answer has nextCursor: pass it as cursor for the next page.",
         closed({{"status", oneOf(statuses, "only tasks of this status")},
                 {"project_id", id("only tasks of this project")},
                 {"tag", typed("string", "only tasks with this tag")},
                 {"text", typed("string", "only tasks whose title or description contains this")},
                 {"due_before", typed("string", "only tasks due before this ISO 8601 time")},
                 {"ready", typed("boolean", "only tasks that can be worked on now")},
                 {"cursor", typed("string", "the nextCursor of the previous page")},
                 {"limit", {{"type", "integer"}, {"minimum", 1}, {"maximum", maxPage}}}}),
         object({{"tasks", listOf(taskSchema())}, {"nextCursor", typed("string")}}, {"tasks"}), true, false, true, listTasks},
        {"get_task", "Get a task",
         "One task with the time tracked on it, whether its timer runs, its dependencies with their statuses, and the statuses it may move to.",
         closed({{"id", id("the task")}}, {"id"}),
         object({{"task", taskSchema()},
                 {"time_tracked_ms", typed("integer")},
                 {"time_tracked", typed("string")},
                 {"sessions", typed("integer")},
                 {"timer_running", typed("boolean")},
                 {"dependencies", listOf(object({{"id", typed("integer")}, {"title", nullable("string")}, {"status", typed("string")}}))},
                 {"can_become", listOf(typed("string"))}},
                {"task", "time_tracked_ms", "timer_running", "dependencies", "can_become"}),
         true, false, true, getTask},
        {"create_tasks", "Create tasks",
         "Creates 1 to 100 tasks at once; all are created or none. Each needs a title; dependencies and project_id must name existing records.",
         closed({{"tasks", {{"type", "array"}, {"minItems", 1}, {"maxItems", maxBatch}, {"items", taskFieldsSchema(true)}}}}, {"tasks"}), tasksResult,
         false, false, false, createTasks},
        {"update_tasks", "Update tasks",
         "Changes fields of 1 to 100 tasks at once; all changes are made or none. A field set to null is cleared. The status is changed with "
         "set_task_status, dependencies with add_dependency and remove_dependency.",
         closed({{"updates", {{"type", "array"}, {"minItems", 1}, {"maxItems", maxBatch}, {"items", taskFieldsSchema(false)}}}}, {"updates"}),
         tasksResult, false, false, true, updateTasks},
        {"set_task_status", "Set a task's status",
         "Moves a task to another status by the status rules: not_started → in_progress, blocked; in_progress → paused, blocked, partial_done, "
         "done; paused → in_progress, blocked, partial_done, done; blocked → not_started, in_progress; partial_done → in_progress, done; done → "
         "in_progress. Done and partial_done end a running timer; in_progress starts one.",
         closed({{"id", id("the task")}, {"status", oneOf(statuses, "the new status")}}, {"id", "status"}),
         object({{"task", taskSchema()}, {"session", nullableSession()}, {"changed", typed("boolean")}}, {"task", "changed"}), false, false, true,
         setTaskStatus},
        {"delete_task", "Delete a task", "Deletes a task and all time tracked on it. This cannot be undone.", closed({{"id", id("the task")}}, {"id"}),
         object({{"deleted", object({{"id", typed("integer")}, {"title", typed("string")}, {"status", typed("string")}})},
                 {"sessions_deleted", typed("integer")}},
                {"deleted", "sessions_deleted"}),
         false, true, false, deleteTask},
        {"list_projects", "List projects", "Lists the projects, with how many tasks each has and how many of them are done.",
         closed({{"type", oneOf(projectTypes, "only projects of this type")}}), object({{"projects", listOf(listedProject)}}, {"projects"}), true,
         false, true, listProjects},
        {"create_project", "Create a project", "Creates a project.", closed(projectFields, {"name"}),
         object({{"project", projectSchema()}}, {"project"}), false, false, false, createProject},
        {"update_project", "Update a project", "Changes a project's name, description, color or type.", closed(projectChange, {"id"}),
         object({{"project", projectSchema()}}, {"project"}), false, false, true, updateProject},
        {"add_dependency", "Add a dependency",
         "Makes task_id wait for depends_on. Refused when it would make a cycle of dependencies.", dependencyInput, taskAndFlag, false, false,
         true, addDependency},
        {"remove_dependency", "Remove a dependency", "Makes task_id no longer wait for depends_on.", dependencyInput, taskAndFlag, false, false,
         true, removeDependency},
        {"start_timer", "Start a timer",
         "Starts timing work on a task now and sets it in progress. Several tasks' timers may run at once.", timerInput, timerResult, false, false,
         false, startTimer},
        {"pause_timer", "Pause a timer", "Ends the task's running timer session and sets the task paused.", timerInput, timerResult, false, false,
         false, pauseTimer},
        {"stop_timer", "Stop a timer",
         "Ends the task's running timer session, if any, and sets the task done (or partial_done when status says so).",
         closed({{"task_id", id("the task")}, {"status", {{"type", "string"}, {"enum", {"done", "partial_done"}}, {"description", "default done"}}}},
                {"task_id"}),
         timerResult, false, false, false, stopTimer},
        {"running_timers", "Running timers", "The timers running now, with how long each has run.", closed(Json::object()),
         object({{"timers", listOf(object({{"session_id", typed("integer")},
                                            {"task_id", typed("integer")},
                                            {"title", nullable("string")},
                                            {"start", typed("string")},
                                            {"elapsed_ms", typed("integer")}}))}},
                {"timers"}),
         true, false, true, runningTimers},
        {"log_time", "Log time",
         "Records time already spent on a task, from start to end (ISO 8601 times). Give each entry a new idempotency_key: a call retried with "
         "the same key and arguments is recorded once and answered the same.",
         closed({{"task_id", id("the task")},
                 {"start", typed("string", "ISO 8601 time")},
                 {"end", typed("string", "ISO 8601 time, after start")},
                 {"idempotency_key", typed("string", "unique to this entry of time")}},
                {"task_id", "start", "end", "idempotency_key"}),
         object({{"session", sessionSchema()}, {"task_id", typed("integer")}, {"replayed", typed("boolean")}}, {"session", "task_id", "replayed"}),
         false, false, true, logTime},
        {"time_report", "Time report",
         "Hours tracked from `from` to `to` (ISO 8601 times), per task, per project and per day. Days are counted in the time zone "
         "utc_offset_minutes gives (default UTC); a running timer counts up to now.",
         closed({{"from", typed("string", "ISO 8601 time")},
                 {"to", typed("string", "ISO 8601 time")},
                 {"utc_offset_minutes", {{"type", "integer"}, {"minimum", -840}, {"maximum", 840}}}},
                {"from", "to"}),
         object({{"from", typed("string")},
                 {"to", typed("string")},
                 {"total_ms", typed("integer")},
                 {"total_hours", typed("number")},
                 {"tasks", listOf(row({{"task_id", typed("integer")}, {"title", typed("string")}, {"project_id", nullable("integer")}}))},
                 {"projects", listOf(row({{"project_id", nullable("integer")}, {"name", typed("string")}}))},
                 {"days", listOf(row({{"date", typed("string")}}))}},
                {"from", "to", "total_ms", "total_hours", "tasks", "projects", "days"}),
         true, false, true, timeReport},
    };
}

const std::vector<Tool>& tools() {
    static const std::vector<Tool> table = toolTable();
    return table;
}

const Tool* find(const std::string& name) {
    const auto& table = tools();
    auto found = std::ranges::find_if(table, [&](const Tool& t) { return name == t.name; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace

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

bool Tools::exists(const std::string& name) {
    return find(name) != nullptr;
}

ToolAnswer Tools::call(const std::string& name, const Json& arguments, const std::string& client) {
    const Tool* tool = find(name);
    if (!tool) throw std::invalid_argument("no tool named " + name);
    const Json args = arguments.is_null() ? Json::object() : arguments;
    if (!args.is_object()) return {nullptr, "the arguments must be an object", {}};
    try {
        return store_.transaction([&] {
            Work work(store_, client);
            Json result = tool->run(work, args);
            auto events = work.takeEvents();
            if (queueEvents_)
                for (const auto& event : events) store_.queueEvent(event.name, event.payload);
            return ToolAnswer{std::move(result), "", std::move(events)};
        }, tool->readOnly);
    } catch (const Refusal& refusal) {
        return {nullptr, refusal.what(), {}};
    } catch (const BadRequest& bad) {
        return {nullptr, toolWording(bad.what()), {}};
    }
}

}  // namespace companion::mcp
