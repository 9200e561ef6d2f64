#include "mcp/clock.hpp"
#include "mcp/task_rules.hpp"
#include "mcp/tool_runs.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace companion::mcp {

namespace {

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

using GText = std::unique_ptr<gchar, decltype(&g_free)>;

// The canonical caseless form of a text (Unicode's NFC of the case fold of NFD): "Über", "ÜBER" and
// "U\u0308ber" all become "über", and "Straße" becomes "strasse".
std::string folded(const std::string& text) {
    // ASCII folds to its lower case, and is its own normal form: the common case costs no allocation.
    if (std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; })) {
        std::string lower = text;
        std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return lower;
    }
    GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), g_free);
    GText decomposed(g_utf8_normalize(valid.get(), -1, G_NORMALIZE_DEFAULT), g_free);
    GText caseless(g_utf8_casefold(decomposed.get(), -1), g_free);
    GText composed(g_utf8_normalize(caseless.get(), -1, G_NORMALIZE_DEFAULT_COMPOSE), g_free);
    return composed.get();
}

// `needle` is folded already.
bool containsText(const Json& task, const std::string& needle) {
    if (folded(task.value("title", "")).find(needle) != std::string::npos) return true;
    const Json& description = task["description"];
    return description.is_string() && folded(description.get<std::string>()).find(needle) != std::string::npos;
}

Json brief(const Json& task) {
    return {{"id", task["id"]}, {"title", task["title"]}, {"status", task["status"]}};
}

Json projectBody(const Json& args, std::initializer_list<const char*> names) {
    onlyFields(args, names);
    Json body = args;
    body.erase("id");
    return body;
}

Json savedProject(Work& work, const Json& project, const char* event, const char* done) {
    work.put(Kind::Project, project);
    work.announce(event, project);
    work.log(event, std::string(done) + " project: " + project["name"].get<std::string>(), "project",
             project["id"].get<long long>());
    return {{"project", project}};
}

// Each element of the list `name` (1 to 100 of them) made into a record by `make`, before anything
// is stored: the first refusal names its place in the list, and nothing is changed.
Json checkedBatch(const Json& args, const char* name, const char* elements, const char* element, const char* outcome,
                  const std::function<Json(const Json&)>& make) {
    const Json& list = argument(args, name);
    if (!list.is_array() || list.empty() || list.size() > maxBatch)
        throw Refusal(std::string("\"") + name + "\" must be a list of 1 to 100 " + elements);
    Json made = Json::array();
    for (std::size_t i = 0; i < list.size(); i++) {
        try {
            made.push_back(make(list[i]));
        } catch (const std::exception& e) {
            throw Refusal(std::string(element) + " " + std::to_string(i + 1) +
                          " of the list: " + toolWording(e.what()) + "; nothing was " + outcome);
        }
    }
    return made;
}

DependencyMap dependencyGraph(Store& store) {
    DependencyMap graph;
    store.eachAfter(Kind::Task, 0, [&](Json task) {
        auto& edges = graph[task["id"].get<long long>()];
        for (const auto& dependency : task["dependencies"]) edges.push_back(dependency.get<long long>());
        return true;
    });
    return graph;
}

}  // namespace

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
    if (args.contains("text")) needle = folded(text(args, "text"));
    std::optional<long long> dueBefore;
    if (args.contains("due_before")) dueBefore = moment(args, "due_before");
    bool ready = false;
    if (args.contains("ready")) {
        if (!args["ready"].is_boolean()) throw Refusal("\"ready\" must be true or false");
        ready = args["ready"];
    }
    int limit = defaultPage;
    if (args.contains("limit")) {
        if (!args["limit"].is_number_integer() || args["limit"] < 1 || args["limit"] > maxPage)
            throw Refusal("\"limit\" must be a whole number from 1 to 200");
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

Json getTask(Work& work, const Json& args) {
    onlyFields(args, {"id"});
    Json task = work.task(argument(args, "id"));
    Tracked tracked = trackedOn(work.store().sessionsOf(task["id"]), nowMilliseconds());
    Json dependencies = Json::array();
    for (const auto& dependency : task["dependencies"]) {
        if (auto found = work.store().get(Kind::Task, dependency))
            dependencies.push_back(brief(*found));
        else
            dependencies.push_back({{"id", dependency}, {"title", nullptr}, {"status", "deleted"}});
    }
    return {{"task", task},
            {"time_tracked_ms", tracked.milliseconds},
            {"time_tracked", lengthText(tracked.milliseconds)},
            {"sessions", tracked.sessions},
            {"timer_running", tracked.running},
            {"dependencies", dependencies},
            {"can_become", nextStatuses(task["status"].get<std::string>())}};
}

Json createTasks(Work& work, const Json& args) {
    onlyFields(args, {"tasks"});
    const auto now = nowText();
    long long next = work.store().nextId(Kind::Task);
    Json created =
        checkedBatch(args, "tasks", "tasks, each with at least a title", "task", "created", [&](const Json& each) {
            checkIdRoom(Kind::Task, next);
            Json task = newTask(taskBody(each, true), next++, now);
            checkProject(work, task);
            for (const auto& dependency : task["dependencies"]) work.task(dependency);
            return task;
        });
    for (const auto& task : created) work.put(Kind::Task, task);
    if (created.size() == 1) {
        work.announce("task_created", created[0]);
        work.log("task_created", "Created: " + created[0]["title"].get<std::string>(), "task",
                 created[0]["id"].get<long long>());
    } else {
        work.announce("tasks_bulk_created", {{"tasks", created}});
        work.log("tasks_bulk_created", "Created " + std::to_string(created.size()) + " tasks", "task", std::nullopt);
    }
    return {{"tasks", created}};
}

Json updateTasks(Work& work, const Json& args) {
    onlyFields(args, {"updates"});
    const auto now = nowText();
    std::set<long long> seen;
    Json changed =
        checkedBatch(args, "updates", "changes, each with the task's id", "change", "changed", [&](const Json& update) {
            if (!update.is_object()) throw Refusal("it must be an object with the task's id and the fields to change");
            Json task = work.task(argument(update, "id"));
            if (!seen.insert(task["id"].get<long long>()).second)
                throw Refusal("task " + task["id"].dump() + " is named twice");
            Json next = changedTask(task, taskBody(update, false), now);
            checkProject(work, next);
            return next;
        });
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
    work.store().remove(Kind::Task, id);
    std::size_t sessions = work.store().removeSessionsOf(id);
    work.announce("task_deleted", {{"id", id}});
    work.log("task_deleted", "Deleted: " + task["title"].get<std::string>(), "task", std::nullopt);
    return {{"deleted", brief(task)}, {"sessions_deleted", sessions}};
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
        if (auto open = work.store().openSessionOf(id)) {
            session = work.closeSession(*open, now);
            work.announce("timer_paused", {{"session", session}});
        }
    } else if (next == "in_progress" && !work.store().openSessionOf(id)) {
        session = work.openNewSession(id, now);
        work.announce("timer_started", {{"session", session}});
    }
    logStatusChange(work, task);
    return {{"task", task}, {"session", session}, {"changed", true}};
}

Json listProjects(Work& work, const Json& args) {
    onlyFields(args, {"type"});
    std::optional<std::string> type;
    if (args.contains("type")) type = oneOf(args["type"], "type", projectTypes);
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

// The record checks' refusals (BadRequest) reach the model as they are, through Tools::call.
Json createProject(Work& work, const Json& args) {
    Json body = projectBody(args, {"name", "description", "color", "type"});
    return savedProject(work, newProject(body, work.newId(Kind::Project), nowText()), "project_created",
                        "Created");
}

Json updateProject(Work& work, const Json& args) {
    Json body = projectBody(args, {"id", "name", "description", "color", "type"});
    return savedProject(work, changedProject(work.project(argument(args, "id")), body), "project_updated", "Updated");
}

Json addDependency(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "depends_on"});
    Json task = work.task(argument(args, "task_id"));
    Json dependency = work.task(argument(args, "depends_on"));
    long long id = task["id"], on = dependency["id"];
    if (id == on) throw Refusal("a task cannot depend on itself");
    if (std::ranges::find(task["dependencies"], Json(on)) != task["dependencies"].end())
        return {{"task", task}, {"changed", false}};
    if (auto cycle = cycleIfAdded(dependencyGraph(work.store()), id, on))
        throw Refusal("adding " + std::to_string(on) + " would make a cycle " + pathText(*cycle) +
                      "; remove one of those dependencies first");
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
    work.log("dependency_removed", "Dependency removed from: " + task["title"].get<std::string>(), "task",
             task["id"].get<long long>());
    return {{"task", task}, {"changed", true}};
}

}  // namespace companion::mcp
