#pragma once
// Records as the server keeps and sends them (snake case, dates as ISO 8601 text) and the bodies
// that create or change them (lower camel case). Every check runs before anything is changed.

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace companion {

using Json = nlohmann::json;

// A body or field the server cannot take: answered with 400 and the message.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The current time as ISO 8601 UTC text with milliseconds.
std::string nowText();

// The highest id: above it the window's numbers are no longer exact.
constexpr long long maxId = 9007199254740991LL;
// How deeply a body's lists and objects may nest.
constexpr int maxNesting = 64;

// Whether the lists and objects of the JSON `text` nest deeper than `limit` (text in strings
// does not count). Any text is read; what is not JSON is left to the parser.
bool nestedDeeperThan(std::string_view text, int limit);

// A positive whole number that fits an id, or nothing.
std::optional<long long> idOf(const Json& value);

// A creation body may name the record's `id` (and for tasks `createdAt` and `updatedAt`, for
// projects `createdAt`); without them the given id and `now` are used.
Json newTask(const Json& body, long long id, const std::string& now);
// The task with `change` applied; the statuses and fields of the change are checked first.
Json changedTask(const Json& task, const Json& change, const std::string& now);

Json newProject(const Json& body, long long id, const std::string& now);
Json changedProject(const Json& project, const Json& change);

// `id` is used when the body names none.
Json newSession(const Json& body, long long id);
// A change names `start`, `end` or both.
Json changedSession(const Json& session, const Json& change);

Json newActivity(const Json& body, long long id, const std::string& now);

inline constexpr std::array taskStatuses{"not_started", "in_progress", "paused", "blocked", "partial_done", "done"};
inline constexpr std::array taskPriorities{"low", "medium", "high", "critical"};
inline constexpr std::array projectTypes{"active_project", "project_idea"};

bool isTaskStatus(const Json& value);

// The event a change of a task's status alone announces.
const char* statusEvent(std::string_view status);

enum class Kind { Task, Project, Session, Activity };

// "task", "activity entry".
const char* labelOf(Kind kind);

// Every id the window can hold exactly has been given out.
struct IdsUsedUp : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Refuses a new record whose id the window could not hold exactly (above maxId).
void checkIdRoom(Kind kind, long long id);

// Whether a creation sent again names the record already stored under its id: the same creation
// time and title (tasks) or name (projects), or the same task and start (sessions).
bool sameRecord(Kind kind, const Json& stored, const Json& sent);

}  // namespace companion
