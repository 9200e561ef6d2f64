#include "records.hpp"

#include "repeat_rule.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>

namespace companion {

namespace {

constexpr std::array entityTypes{"task", "project", "system"};

template <std::size_t N>
bool oneOf(const Json& value, const std::array<const char*, N>& values) {
    return value.is_string() && std::ranges::any_of(values, [&](const char* v) { return value.get_ref<const std::string&>() == v; });
}

[[noreturn]] void refuse(const std::string& field, const std::string& what) {
    throw BadRequest("\"" + field + "\" must be " + what);
}

bool isIsoDate(const Json& value) {
    if (!value.is_string()) return false;
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* parsed = g_date_time_new_from_iso8601(value.get_ref<const std::string&>().c_str(), utc);
    g_time_zone_unref(utc);
    if (!parsed) return false;
    g_date_time_unref(parsed);
    return true;
}

using Check = std::function<Json(const std::string& field, const Json& value)>;

Json text(const std::string& field, const Json& value) {
    if (!value.is_string()) refuse(field, "text");
    return value;
}
Json nonEmptyText(const std::string& field, const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos)
        refuse(field, "text that is not empty");
    return value;
}
Check orNull(Check check) {
    return [check](const std::string& field, const Json& value) { return value.is_null() ? Json() : check(field, value); };
}
template <std::size_t N>
Check from(const std::array<const char*, N>& values) {
    return [&values](const std::string& field, const Json& value) {
        if (!oneOf(value, values)) {
            std::string list;
            for (const char* v : values) list += (list.empty() ? "" : ", ") + std::string(v);
            refuse(field, "one of " + list);
        }
        return value;
    };
}
// "#rrggbb" only: the window puts colours into styles, where other text could fetch from elsewhere.
Json colour(const std::string& field, const Json& value) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const std::string* text = value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
    if (!text || text->size() != 7 || (*text)[0] != '#' || !std::all_of(text->begin() + 1, text->end(), isHex)) refuse(field, "a colour as #rrggbb");
    return value;
}
Json id(const std::string& field, const Json& value) {
    if (!idOf(value)) refuse(field, "a positive whole number");
    return value;
}
Json date(const std::string& field, const Json& value) {
    if (!isIsoDate(value)) refuse(field, "an ISO 8601 date");
    return value;
}
Json ids(const std::string& field, const Json& value) {
    if (!value.is_array() || !std::ranges::all_of(value, [](const Json& v) { return idOf(v).has_value(); }))
        refuse(field, "a list of positive whole numbers");
    Json unique = Json::array();
    for (const auto& v : value)
        if (std::ranges::find(unique, v) == unique.end()) unique.push_back(v);
    return unique;
}
Json texts(const std::string& field, const Json& value) {
    if (!value.is_array() || !std::ranges::all_of(value, [](const Json& v) { return v.is_string(); })) refuse(field, "a list of texts");
    Json unique = Json::array();
    for (const auto& v : value)
        if (std::ranges::find(unique, v) == unique.end()) unique.push_back(v);
    return unique;
}
Json links(const std::string& field, const Json& value) {
    if (!value.is_array()) refuse(field, "a list of {label, url}");
    Json out = Json::array();
    for (const auto& link : value) {
        if (!link.is_object() || !link.contains("url") || !link["url"].is_string() || (link.contains("label") && !link["label"].is_string()))
            refuse(field, "a list of {label, url}");
        out.push_back({{"label", link.value("label", link["url"].get<std::string>())}, {"url", link["url"]}});
    }
    return out;
}
Json duration(const std::string& field, const Json& value) {
    if (!value.is_number() || value.get<double>() < 0) refuse(field, "a number of milliseconds, not negative");
    return value;
}

Json repeatRule(const std::string& field, const Json& value) {
    if (!value.is_string()) refuse(field, "a repeat rule such as FREQ=WEEKLY;BYDAY=MO");
    if (auto problem = repeatRuleProblem(value.get<std::string>())) throw BadRequest("\"" + field + "\": " + *problem);
    return value;
}

struct Field {
    const char* body;    // the name in request bodies
    const char* record;  // the name in records
    Check check;
};

// Fields a task change may carry.
const std::vector<Field>& taskFields() {
    static const std::vector<Field> fields{
        {"status", "status", from(taskStatuses)},
        {"title", "title", nonEmptyText},
        {"description", "description", orNull(text)},
        {"priority", "priority", from(taskPriorities)},
        {"projectId", "project_id", orNull(id)},
        {"dependencies", "dependencies", ids},
        {"links", "links", links},
        {"tags", "tags", texts},
        {"dueDate", "due_date", orNull(date)},
        {"estimatedTime", "estimated_time", orNull(duration)},
        {"repeat", "repeat", orNull(repeatRule)},
        {"nextOccurrenceId", "next_occurrence_id", orNull(id)},
    };
    return fields;
}

const std::vector<Field>& projectFields() {
    static const std::vector<Field> fields{
        {"name", "name", nonEmptyText},
        {"description", "description", orNull(text)},
        {"color", "color", colour},
        {"type", "type", from(projectTypes)},
    };
    return fields;
}

// `record` with every field of `body` checked and applied; a field not in `fields` is refused.
Json applied(Json record, const Json& body, const std::vector<Field>& fields) {
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    for (const auto& item : body.items()) {
        const std::string& name = item.key();
        auto field = std::ranges::find_if(fields, [&](const Field& f) { return name == f.body; });
        if (field == fields.end()) throw BadRequest("unknown field \"" + name + "\"");
        record[field->record] = field->check(name, item.value());
    }
    return record;
}

// A creation may name its record's id and times (the window's creations do): they are checked and
// moved into `record`; what is returned is the rest of the body.
Json takeOrigin(Json body, Json& record, std::initializer_list<std::pair<const char*, const char*>> times) {
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    if (body.contains("id")) {
        record["id"] = id("id", body["id"]);
        body.erase("id");
    }
    for (const auto& [name, field] : times) {
        if (!body.contains(name)) continue;
        record[field] = date(name, body[name]);
        body.erase(name);
    }
    return body;
}

void require(const Json& body, std::initializer_list<const char*> names) {
    if (!body.is_object()) throw BadRequest("the body must be a JSON object");
    for (const char* name : names)
        if (!body.contains(name)) throw BadRequest(std::string("\"") + name + "\" is missing");
}

}  // namespace

std::string nowText() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec, static_cast<long long>(ms));
    return text;
}

bool nestedDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (inString) {
            if (c == '\\') i++;
            else if (c == '"') inString = false;
        } else if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) depth--;
    }
    return false;
}

std::optional<long long> idOf(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    long long id = value.get<long long>();
    if (id < 1 || id > maxId) return std::nullopt;
    return id;
}

const char* labelOf(Kind kind) {
    switch (kind) {
    case Kind::Task: return "task";
    case Kind::Project: return "project";
    case Kind::Session: return "session";
    case Kind::Activity: return "activity entry";
    }
    return "record";
}

void checkIdRoom(Kind kind, long long id) {
    if (id > maxId) throw IdsUsedUp(std::string("no ") + labelOf(kind) + " ids are left");
}

bool sameRecord(Kind kind, const Json& stored, const Json& sent) {
    if (kind == Kind::Session) return stored.value("task_id", Json()) == sent.value("task_id", Json()) && stored.value("start", Json()) == sent.value("start", Json());
    const char* name = kind == Kind::Project ? "name" : "title";
    return stored.value("created_at", Json()) == sent.value("created_at", Json()) && stored.value(name, Json()) == sent.value(name, Json());
}

const char* statusEvent(std::string_view status) {
    if (status == "done") return "task_completed";
    if (status == "partial_done") return "task_partial_done";
    return "task_status_changed";
}

bool isTaskStatus(const Json& value) {
    return oneOf(value, taskStatuses);
}

Json newTask(const Json& body, long long id, const std::string& now) {
    require(body, {"title"});
    Json task = {{"id", id},           {"title", ""},         {"description", nullptr}, {"status", "not_started"},
                 {"priority", "medium"}, {"project_id", nullptr}, {"dependencies", Json::array()}, {"links", Json::array()},
                 {"tags", Json::array()}, {"due_date", nullptr}, {"estimated_time", nullptr}, {"repeat", nullptr},
                 {"next_occurrence_id", nullptr}, {"created_at", now},
                 {"updated_at", now}};
    Json rest = takeOrigin(body, task, {{"createdAt", "created_at"}, {"updatedAt", "updated_at"}});
    return applied(task, rest, taskFields());
}

Json changedTask(const Json& task, const Json& change, const std::string& now) {
    Json changed = applied(task, change, taskFields());
    changed["updated_at"] = now;
    return changed;
}

Json newProject(const Json& body, long long id, const std::string& now) {
    require(body, {"name"});
    Json project = {{"id", id}, {"name", ""}, {"description", nullptr}, {"color", "#863bff"}, {"type", "active_project"}, {"created_at", now}};
    Json rest = takeOrigin(body, project, {{"createdAt", "created_at"}});
    return applied(project, rest, projectFields());
}

Json changedProject(const Json& project, const Json& change) {
    return applied(project, change, projectFields());
}

Json newSession(const Json& body, long long fallbackId) {
    require(body, {"taskId", "start"});
    if (body.contains("id") && !idOf(body["id"])) refuse("id", "a positive whole number");
    Json session = {{"id", body.contains("id") ? body["id"] : Json(fallbackId)},
                    {"task_id", id("taskId", body["taskId"])},
                    {"start", date("start", body["start"])},
                    {"end", nullptr}};
    for (const auto& [name, value] : body.items()) {
        if (name == "end") session["end"] = orNull(date)(name, value);
        else if (name != "id" && name != "taskId" && name != "start") throw BadRequest("unknown field \"" + name + "\"");
    }
    return session;
}

Json changedSession(const Json& session, const Json& change) {
    if (!change.is_object()) throw BadRequest("the body must be a JSON object");
    if (!change.contains("start") && !change.contains("end")) throw BadRequest("\"start\" or \"end\" is missing");
    Json changed = session;
    for (const auto& [name, value] : change.items()) {
        if (name == "start") changed["start"] = date(name, value);
        else if (name == "end") changed["end"] = orNull(date)(name, value);
        else throw BadRequest("unknown field \"" + name + "\"");
    }
    return changed;
}

Json newActivity(const Json& body, long long id, const std::string& now) {
    require(body, {"action", "title"});
    Json entry = {{"id", id}, {"action", nonEmptyText("action", body["action"])}, {"title", text("title", body["title"])},
                  {"detail", nullptr}, {"entity_type", nullptr}, {"entity_id", nullptr}, {"created_at", now}};
    for (const auto& [name, value] : body.items()) {
        if (name == "detail") entry["detail"] = orNull(text)(name, value);
        else if (name == "entityType") entry["entity_type"] = orNull(from(entityTypes))(name, value);
        else if (name == "entityId") entry["entity_id"] = orNull(companion::id)(name, value);
        else if (name != "action" && name != "title") throw BadRequest("unknown field \"" + name + "\"");
    }
    return entry;
}

}  // namespace companion
