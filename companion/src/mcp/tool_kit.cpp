/*
 * Supplies what the tools share: Work's writes to the store, the readers of arguments, and the
 * steps that change a task's status. The readers throw a Refusal worded for the caller, so a tool
 * can use what they return without testing it again. A status change goes through withStatus(),
 * which stores the task and returns it, and logStatusChange() words its entry from that returned
 * task. Work writes records at once but only collects events, which are taken out after the tool
 * has run.
 */
#include "mcp/tool_kit.hpp"

#include "mcp/clock.hpp"
#include "mcp/task_rules.hpp"
#include "repeat_rule.hpp"

#include <algorithm>
#include <cmath>

namespace companion::mcp {

// Stores the entry as an activity record and announces it too, so a tool that announces its change
// and then logs it yields two events in that order.
void Work::log(const std::string& action, const std::string& title, const char* entityType,
               std::optional<long long> entityId) {
    Json body = {{"action", action},
                 {"title", title},
                 {"detail", client_.empty() ? "through MCP" : "by " + client_ + " through MCP"}};
    if (entityType) body["entityType"] = entityType;
    if (entityId) body["entityId"] = *entityId;
    Json entry = newActivity(body, newId(Kind::Activity), nowText());
    store_.put(Kind::Activity, entry);
    announce("activity_logged", entry);
}

Json Work::closeSession(Json session, const std::string& now) {
    session["end"] = now;
    store_.put(Kind::Session, session);
    return session;
}

// The null end marks the session as running until closeSession() fills it in.
Json Work::openNewSession(long long taskId, const std::string& start) {
    Json session = {{"id", newId(Kind::Session)}, {"task_id", taskId}, {"start", start}, {"end", nullptr}};
    store_.put(Kind::Session, session);
    return session;
}

Json Work::record(Kind kind, const Json& value, const char* label, const char* lister) {
    auto key = idOf(value);
    if (!key) throw Refusal(std::string("the ") + label + " id must be a positive whole number");
    auto found = store_.get(kind, *key);
    if (!found)
        throw Refusal("there is no " + std::string(label) + " " + std::to_string(*key) + "; " + lister +
                      " shows the ones there are");
    return *found;
}

Json withWholeNumbers(Json args) {
    if (args.is_number_float()) {
        // 3.0 becomes 3 and 2.5 stays. The lower bound is included and the upper is not, because
        // 2^63 is one more than a long long holds and casting it would be undefined.
        double number = args.get<double>();
        // Beyond the range of an integer it stays a number, which the readers of ids and counts refuse.
        if (std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63) return static_cast<long long>(number);
    } else if (args.is_structured()) {
        for (auto& item : args) item = withWholeNumbers(std::move(item));
    }
    return args;
}

// Returns a reference into args, or to one shared null, so args must outlive the result. The
// contains() test is needed because operator[] on a const object must not be given a missing key.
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

long long moment(const Json& args, const char* name) {
    const Json& value = argument(args, name);
    auto ms = value.is_string() ? millisecondsOf(value) : std::nullopt;
    if (!ms) throw Refusal(std::string("\"") + name + "\" must be an ISO 8601 time such as 2026-12-15T09:00:00Z");
    return *ms;
}

std::string toolWording(std::string message) {
    for (auto [from, to] : {std::pair{"\"projectId\"", "\"project_id\""},
                            {"\"dueDate\"", "\"due_date\""},
                            {"\"estimatedTime\"", "\"estimated_minutes\""}}) {
        // Searching again from the start comes to an end, since no replacement contains the quoted
        // name it replaces.
        for (auto at = message.find(from); at != std::string::npos; at = message.find(from))
            message.replace(at, std::string(from).size(), to);
    }
    return message;
}

// Turns the tools' field names and units into the window's. A field that was not given stays out
// of the body, while a given null is carried over as null. An id is passed over in an update but
// refused as unknown in a creation.
Json taskBody(const Json& fields, bool creation) {
    if (!fields.is_object()) throw Refusal("each task must be an object with at least a title");
    Json body = Json::object();
    for (const auto& [name, value] : fields.items()) {
        if (name == "project_id")
            body["projectId"] = value;
        else if (name == "due_date") {
            // ms is empty for null as well as for unreadable text, so null is told apart before
            // *ms is read.
            auto ms = value.is_string() ? millisecondsOf(value) : std::nullopt;
            if (!value.is_null() && !ms) throw Refusal("\"due_date\" must be a date such as 2026-12-20, or null");
            body["dueDate"] = value.is_null() ? Json() : Json(isoText(*ms));
        } else if (name == "estimated_minutes") {
            // The range is tested in negated form so that NaN, which fails both comparisons, is
            // refused too.
            if (!value.is_null() &&
                (!value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= maxEstimateMinutes)))
                throw Refusal("\"estimated_minutes\" must be a number of minutes from 0 to 10000000");
            // Minutes become whole milliseconds: 1.5 gives 90000, and the largest allowed value
            // gives 600000000000.
            body["estimatedTime"] = value.is_null() ? Json() : Json(std::llround(value.get<double>() * 60000));
        } else if (name == "status" && !creation)
            throw Refusal("the status is changed with set_task_status, which follows the status rules");
        else if (name == "dependencies" && !creation)
            throw Refusal("dependencies are changed with add_dependency and remove_dependency");
        else if (name == "id" && !creation)
            continue;
        else if (name == "title" || name == "description" || name == "priority" || name == "tags" || name == "links" || name == "repeat" ||
                 name == "status" || name == "dependencies")
            body[name] = value;
        else
            throw Refusal("unknown task field \"" + name + "\"");
    }
    return body;
}

Json withStatus(Work& work, Json task, const std::string& status, const std::string& now) {
    // Read before the status is overwritten: a task that was already done gets no next occurrence
    // here.
    const bool wasDone = task["status"] == "done";
    task["status"] = status;
    task["updated_at"] = now;
    // addNextOccurrence() is asked whatever the new status is, and it sees the task with that
    // status already set.
    if (!wasDone)
        if (auto next = addNextOccurrence(work.store(), task, now)) {
            work.announce("task_created", *next);
            work.log("task_created", "Next occurrence: " + (*next)["title"].get<std::string>(), "task", (*next)["id"].get<long long>());
        }
    work.put(Kind::Task, task);
    return task;
}

void logStatusChange(Work& work, const Json& task) {
    const std::string status = task["status"], title = task["title"];
    long long id = task["id"];
    if (status == "done")
        work.log("task_completed", "Completed: " + title, "task", id);
    else if (status == "partial_done")
        work.log("task_partial_done", "Partial done: " + title, "task", id);
    else
        work.log("task_status_changed", title + " → " + spaced(status), "task", id);
}

void checkProject(Work& work, const Json& task) {
    // The project itself is not used; the call is made for the refusal that project() throws.
    if (!task["project_id"].is_null()) work.project(task["project_id"]);
}

Refusal notAllowed(const Json& task, const std::string& to) {
    const std::string from = task["status"];
    const std::string id = task["id"].dump();
    // A step through in_progress is the way most moves are made possible.
    if (from != "in_progress" && canTransition(from, "in_progress") && canTransition("in_progress", to))
        return Refusal("task " + id + " is " + spaced(from) + "; set its status to in_progress first");
    // Reached when a step through in_progress does not help. By the rules that set_task_status
    // describes, a move from in_progress to not_started ends here and is answered with the
    // statuses in_progress leads to.
    std::string allowed;
    for (auto next : nextStatuses(from)) allowed += (allowed.empty() ? "" : ", ") + std::string(next);
    return Refusal("task " + id + " is " + spaced(from) + " and cannot become " + spaced(to) + "; from " + from +
                   " it can become " + allowed);
}

}  // namespace companion::mcp
