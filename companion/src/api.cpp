#include "api.hpp"

#include "guard.hpp"
#include "mcp/clock.hpp"
#include "repeat_rule.hpp"
#include "session_times.hpp"
#include "settings_rules.hpp"

#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace companion {

namespace {

struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Conflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    return segments;
}

std::optional<long long> idIn(std::string_view segment) {
    long long id = 0;
    auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), id);
    if (error != std::errc() || end != segment.data() + segment.size() || id < 1) return std::nullopt;
    return id;
}

Json bodyOf(const Request& request) {
    if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
    // Deeper bodies would run the parser and what reads the result out of stack.
    if (nestedDeeperThan(request.body, maxNesting)) throw BadRequest("the body is nested deeper than " + std::to_string(maxNesting) + " levels");
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) throw BadRequest("the body is not JSON");
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    return body;
}

Json existing(Store& store, Kind kind, long long id) {
    auto record = store.get(kind, id);
    if (!record) throw NotFound(std::string("no ") + labelOf(kind) + " with id " + std::to_string(id));
    return *record;
}

// The event that a task change announces: a change of the status alone (with the next occurrence
// the window made for it) has events of its own.
std::string taskChangeEvent(const Json& change) {
    const std::size_t statusFields = change.contains("nextOccurrenceId") ? 2 : 1;
    if (change.size() != statusFields || !change.contains("status")) return "task_updated";
    return statusEvent(change["status"].get<std::string>());
}

Response created(Json record, std::string event) {
    Json payload = record;
    return {201, std::move(record), {{std::move(event), std::move(payload)}}};
}

class Routes {
public:
    Routes(Store& store, const Request& request) : store_(store), request_(request), segments_(segmentsOf(request.path)) {}

    Response run() {
        const auto& s = segments_;
        if (s.size() == 1 && s[0] == "sync") return only("GET", [&] { return snapshot(); });
        if (s.empty() || s[0] != "api") return noRoute();
        if (s.size() == 2 && s[1] == "tasks") return either({{"GET", [&] { return list(Kind::Task); }}, {"POST", [&] { return createTask(); }}});
        if (s.size() == 3 && s[1] == "tasks" && s[2] == "bulk") return only("POST", [&] { return createTasks(); });
        if (s.size() == 3 && s[1] == "tasks") {
            auto id = idOr404(s[2]);
            return either({{"GET", [&] { return Response{200, existing(store_, Kind::Task, id), {}}; }},
                           {"PATCH", [&] { return changeTask(id); }},
                           {"DELETE", [&] { return deleteTask(id); }}});
        }
        if (s.size() == 4 && s[1] == "tasks") {
            auto id = idOr404(s[2]);
            if (s[3] == "start") return only("POST", [&] { return startTimer(id); });
            if (s[3] == "pause") return only("POST", [&] { return pauseTimer(id); });
            if (s[3] == "stop") return only("POST", [&] { return stopTimer(id); });
            return noRoute();
        }
        if (s.size() == 2 && s[1] == "projects")
            return either({{"GET", [&] { return list(Kind::Project); }}, {"POST", [&] { return createProject(); }}});
        if (s.size() == 3 && s[1] == "projects") {
            auto id = idOr404(s[2]);
            return either({{"GET", [&] { return Response{200, existing(store_, Kind::Project, id), {}}; }},
                           {"PATCH", [&] { return changeProject(id); }},
                           {"DELETE", [&] { return deleteProject(id); }}});
        }
        if (s.size() == 2 && s[1] == "sessions")
            return either({{"GET", [&] { return list(Kind::Session); }}, {"POST", [&] { return createSession(); }}});
        if (s.size() == 3 && s[1] == "sessions") {
            auto id = idOr404(s[2]);
            return either({{"GET", [&] { return Response{200, existing(store_, Kind::Session, id), {}}; }},
                           {"PATCH", [&] { return changeSession(id); }},
                           {"DELETE", [&] { return deleteSession(id); }}});
        }
        if (s.size() == 2 && s[1] == "activity")
            return either({{"GET", [&] { return list(Kind::Activity); }}, {"POST", [&] { return logActivity(); }},
                           {"DELETE", [&] { return clearActivity(); }}});
        if (s.size() == 3 && s[1] == "settings") return only("PUT", [&] { return saveSetting(s[2]); });
        if (s.size() == 2 && s[1] == "notifications") return only("DELETE", [&] { return announce("notifications_cleared"); });
        if (s.size() == 3 && s[1] == "notifications" && s[2] == "read-all")
            return only("POST", [&] { return announce("notifications_all_read"); });
        if (s.size() == 2 && s[1] == "clear-data") return only("POST", [&] { return clearData(); });
        return noRoute();
    }

private:
    using Handler = std::function<Response()>;

    Response only(const char* method, const Handler& handler) { return either({{method, handler}}); }
    Response either(std::initializer_list<std::pair<const char*, Handler>> handlers) {
        for (const auto& [method, handler] : handlers)
            // Reads take no write lock: they neither wait for the other process nor hold it up.
            if (request_.method == method) return store_.transaction(handler, !changesData(method));
        std::string allowed;
        for (const auto& [method, handler] : handlers) allowed += (allowed.empty() ? "" : ", ") + std::string(method);
        return {405, {{"error", request_.method + " is not allowed on " + request_.path + " (allowed: " + allowed + ")"}}, {}};
    }
    Response noRoute() { return {404, {{"error", "no route for " + request_.method + " " + request_.path}}, {}}; }
    long long idOr404(std::string_view segment) {
        auto id = idIn(segment);
        if (!id) throw NotFound("\"" + std::string(segment) + "\" is not an id");
        return *id;
    }

    Response snapshot() {
        return {200,
                {{"tasks", store_.all(Kind::Task)},
                 {"projects", store_.all(Kind::Project)},
                 {"sessions", store_.all(Kind::Session)},
                 {"activityLogs", store_.all(Kind::Activity)},
                 {"deleted",
                  {{"tasks", store_.deletedIds(Kind::Task)},
                   {"projects", store_.deletedIds(Kind::Project)},
                   {"sessions", store_.deletedIds(Kind::Session)}}}},
                {}};
    }
    Response list(Kind kind) { return {200, store_.all(kind), {}}; }

    // A creation that names its id keeps it when the id is free; the same record sent again is
    // taken once (200, nothing announced); another record under a taken id is refused with 409,
    // naming the next free id, and the stored record stays as it is.
    Response create(Kind kind, const Json& record, const char* event) {
        long long id = record.at("id").get<long long>();
        checkIdRoom(kind, id);
        if (auto stored = store_.get(kind, id)) {
            if (sameRecord(kind, *stored, record)) return {200, *stored, {}};
            return {409,
                    {{"error", std::string("another ") + labelOf(kind) + " has the id " + std::to_string(id)}, {"next_id", store_.nextId(kind)}},
                    {}};
        }
        store_.put(kind, record);
        return created(record, event);
    }

    Response createTask() { return create(Kind::Task, newTask(bodyOf(request_), store_.nextId(Kind::Task), nowText()), "task_created"); }
    Response createTasks() {
        Json body = bodyOf(request_);
        if (!body.contains("tasks") || !body["tasks"].is_array() || body["tasks"].empty())
            throw BadRequest("\"tasks\" must be a list of tasks that is not empty");
        if (body["tasks"].size() > maxBulkTasks)
            return {413, {{"error", "a bulk creation may have at most " + std::to_string(maxBulkTasks) + " tasks"}}, {}};
        const auto now = nowText();
        long long id = store_.nextId(Kind::Task);
        Json tasks = Json::array();
        for (const auto& each : body["tasks"]) tasks.push_back(newTask(each, id++, now));
        for (const auto& task : tasks) checkIdRoom(Kind::Task, task["id"].get<long long>());
        for (const auto& task : tasks) store_.put(Kind::Task, task);
        return {201, tasks, {{"tasks_bulk_created", {{"tasks", tasks}}}}};
    }
    Response changeTask(long long id) {
        Json change = bodyOf(request_);
        Json before = existing(store_, Kind::Task, id);
        const auto now = nowText();
        Json task = changedTask(before, change, now);
        std::vector<Event> events;
        if (before["status"] != "done")
            if (auto next = addNextOccurrence(store_, task, now)) events.push_back({"task_created", *next});
        store_.put(Kind::Task, task);
        events.push_back({taskChangeEvent(change), task});
        return {200, task, std::move(events)};
    }
    Response deleteTask(long long id) {
        existing(store_, Kind::Task, id);
        store_.remove(Kind::Task, id);
        store_.removeSessionsOf(id);
        return {200, {{"id", id}}, {{"task_deleted", {{"id", id}}}}};
    }

    Response createProject() {
        return create(Kind::Project, newProject(bodyOf(request_), store_.nextId(Kind::Project), nowText()), "project_created");
    }
    Response changeProject(long long id) {
        Json project = changedProject(existing(store_, Kind::Project, id), bodyOf(request_));
        store_.put(Kind::Project, project);
        return {200, project, {{"project_updated", project}}};
    }
    Response deleteProject(long long id) {
        existing(store_, Kind::Project, id);
        store_.remove(Kind::Project, id);
        return {200, {{"id", id}}, {{"project_deleted", {{"id", id}}}}};
    }

    Response createSession() {
        Response response = create(Kind::Session, newSession(bodyOf(request_), store_.nextId(Kind::Session)), "timer_started");
        // Its event carries the session inside.
        if (response.status == 201) response.events = {{"timer_started", {{"session", response.body}}}};
        return response;
    }
    Response changeSession(long long id) {
        Json before = existing(store_, Kind::Session, id);
        Json session = changedSession(before, bodyOf(request_));
        if (auto refusal = sessionTimesRefusal(store_, before, session, mcp::nowMilliseconds())) {
            if (refusal->conflict) throw Conflict(refusal->message);
            throw BadRequest(refusal->message);
        }
        store_.put(Kind::Session, session);
        return {200, session, {{"session_updated", session}}};
    }
    Response deleteSession(long long id) {
        bodyOf(request_);
        existing(store_, Kind::Session, id);
        store_.remove(Kind::Session, id);
        return {200, {{"id", id}}, {{"session_deleted", {{"id", id}}}}};
    }

    // A repeating task made done here gets its next occurrence, announced in `events`.
    Json withStatus(long long taskId, const char* status, std::vector<Event>& events) {
        Json task = existing(store_, Kind::Task, taskId);
        const bool wasDone = task["status"] == "done";
        task["status"] = status;
        task["updated_at"] = nowText();
        if (!wasDone)
            if (auto next = addNextOccurrence(store_, task, task["updated_at"])) events.push_back({"task_created", *next});
        store_.put(Kind::Task, task);
        return task;
    }
    Json closed(Json session) {
        session["end"] = nowText();
        store_.put(Kind::Session, session);
        return session;
    }
    Response startTimer(long long id) {
        bodyOf(request_);
        existing(store_, Kind::Task, id);
        if (store_.openSessionOf(id)) throw Conflict("the timer of task " + std::to_string(id) + " is already running");
        Json session = {{"id", store_.nextId(Kind::Session)}, {"task_id", id}, {"start", nowText()}, {"end", nullptr}};
        checkIdRoom(Kind::Session, session["id"].get<long long>());
        store_.put(Kind::Session, session);
        std::vector<Event> events;
        Json task = withStatus(id, "in_progress", events);
        return {201, {{"session", session}, {"task", task}}, {{"timer_started", {{"session", session}, {"task_id", id}}}}};
    }
    Response pauseTimer(long long id) {
        bodyOf(request_);
        existing(store_, Kind::Task, id);
        auto open = store_.openSessionOf(id);
        if (!open) throw Conflict("the timer of task " + std::to_string(id) + " is not running");
        Json session = closed(*open);
        std::vector<Event> events;
        Json task = withStatus(id, "paused", events);
        return {200, {{"session", session}, {"task", task}}, {{"timer_paused", {{"session", session}, {"task_id", id}}}}};
    }
    Response stopTimer(long long id) {
        Json body = bodyOf(request_);
        Json status = body.value("status", Json("done"));
        if (status != "done" && status != "partial_done") throw BadRequest("\"status\" must be done or partial_done");
        for (const auto& [name, value] : body.items())
            if (name != "status") throw BadRequest("unknown field \"" + name + "\"");
        existing(store_, Kind::Task, id);
        auto open = store_.openSessionOf(id);
        Json session = open ? closed(*open) : Json();
        std::vector<Event> events;
        Json task = withStatus(id, status.get_ref<const std::string&>().c_str(), events);
        events.push_back({"timer_stopped", {{"session", session}, {"task_id", id}, {"task_status", status}}});
        return {200, {{"session", session}, {"task", task}}, std::move(events)};
    }

    Response logActivity() {
        Json entry = newActivity(bodyOf(request_), store_.nextId(Kind::Activity), nowText());
        checkIdRoom(Kind::Activity, entry["id"].get<long long>());
        store_.put(Kind::Activity, entry);
        return created(entry, "activity_logged");
    }
    Response clearActivity() {
        store_.clear(Kind::Activity);
        return announce("activity_cleared");
    }
    Response saveSetting(std::string_view key) {
        if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string_view::npos)
            throw BadRequest("a setting key has letters, digits and _ only");
        Json body = bodyOf(request_);
        if (!body.contains("value")) throw BadRequest("\"value\" is missing");
        if (auto problem = settingProblem(key, body["value"])) throw BadRequest(*problem);
        store_.saveSetting(std::string(key), body["value"]);
        Json payload = {{"key", key}, {"value", body["value"]}};
        return {200, payload, {{"settings_saved", payload}}};
    }
    Response announce(const char* event) {
        bodyOf(request_);
        return {200, {{"ok", true}}, {{event, nullptr}}};
    }
    // A caller may name its clear with an `origin` text, which the event carries back: the window
    // then knows its own clear from another tool's among the events it receives.
    Response clearData() {
        Json body = bodyOf(request_);
        Json payload = nullptr;
        if (body.contains("origin")) {
            const Json& origin = body["origin"];
            if (!origin.is_string() || origin.get_ref<const std::string&>().empty() || origin.get_ref<const std::string&>().size() > 64)
                throw BadRequest("\"origin\" must be a text of 1 to 64 characters");
            payload = {{"origin", origin}};
        }
        for (Kind kind : {Kind::Task, Kind::Project, Kind::Session, Kind::Activity}) store_.clear(kind);
        store_.forgetRemembered();
        return {200, {{"ok", true}}, {{"data_cleared", payload}}};
    }

    Store& store_;
    const Request& request_;
    std::vector<std::string_view> segments_;
};

}  // namespace

Response Api::handle(const Request& request) {
    try {
        return Routes(store_, request).run();
    } catch (const BadRequest& e) {
        return {400, {{"error", e.what()}}, {}};
    } catch (const NotFound& e) {
        return {404, {{"error", e.what()}}, {}};
    } catch (const Conflict& e) {
        return {409, {{"error", e.what()}}, {}};
    } catch (const IdsUsedUp& e) {
        return {507, {{"error", e.what()}}, {}};
    } catch (const Busy&) {
        return {503, {{"error", "the data is busy: another program is changing it; try again in a moment"}}, {}};
    } catch (const std::exception& e) {
        return {500, {{"error", e.what()}}, {}};
    }
}

}  // namespace companion
