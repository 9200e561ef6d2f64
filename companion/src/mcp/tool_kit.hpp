#pragma once
// What every tool is made of: the refusal, the fixed vocabularies and limits, one call's view of
// the store, and the readers of arguments.

#include "api.hpp"
#include "records.hpp"
#include "store.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace companion::mcp {

// A mistake the model can put right: the call is answered with isError and this sentence.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int maxBatch = 100;
constexpr int defaultPage = 50;
constexpr int maxPage = 200;
// About nineteen years: more is a mistake, and far more would not fit the record's milliseconds.
constexpr double maxEstimateMinutes = 1e7;

// One call's view of the store: the records it reads, the changes it announces and logs.
class Work {
public:
    Work(Store& store, std::string client) : store_(store), client_(std::move(client)) {}

    Json task(const Json& value) { return record(Kind::Task, value, "task", "list_tasks"); }
    Json project(const Json& value) { return record(Kind::Project, value, "project", "list_projects"); }

    // The id a new record of the kind takes; refused once none the window can hold is left.
    long long newId(Kind kind) {
        long long id = store_.nextId(kind);
        checkIdRoom(kind, id);
        return id;
    }
    void put(Kind kind, const Json& record) { store_.put(kind, record); }
    void announce(std::string name, Json payload) { events_.push_back({std::move(name), std::move(payload)}); }

    // An entry in the activity log, as the window writes for the same change, marked as the assistant's.
    void log(const std::string& action, const std::string& title, const char* entityType,
             std::optional<long long> entityId);

    Json closeSession(Json session, const std::string& now);
    Json openNewSession(long long taskId, const std::string& start);

    Store& store() { return store_; }
    std::vector<Event> takeEvents() { return std::move(events_); }

private:
    Json record(Kind kind, const Json& value, const char* label, const char* lister);

    Store& store_;
    std::string client_;
    std::vector<Event> events_;
};

// ---- Arguments

// The arguments with every whole number an integer: JSON has one kind of number, and 1.0 and 1e0
// are the integer 1 (as JSON Schema's "integer" says). Other numbers stay as they are.
Json withWholeNumbers(Json args);
const Json& argument(const Json& args, const char* name);
// Refuses an argument not in `names`, naming the ones the tool takes.
void onlyFields(const Json& args, std::initializer_list<const char*> names);
std::string text(const Json& args, const char* name);
// One of `values` (a fixed vocabulary), or a refusal that lists them.
template <std::size_t N>
std::string oneOf(const Json& value, const char* name, const std::array<const char*, N>& values) {
    if (std::ranges::find_if(values, [&](const char* v) { return value.is_string() && value == v; }) == values.end()) {
        std::string list;
        for (const char* v : values) list += (list.empty() ? "" : ", ") + std::string(v);
        throw Refusal(std::string("\"") + name + "\" must be one of " + list);
    }
    return value;
}
inline std::string status(const Json& value, const char* name) {
    return oneOf(value, name, taskStatuses);
}
// An ISO 8601 time as milliseconds.
long long moment(const Json& args, const char* name);
// Errors of the shared record checks name the window's fields; these are the names the tools use.
std::string toolWording(std::string message);
// The body the window's routes take, made from a tool's task fields.
Json taskBody(const Json& fields, bool creation);

// ---- Changes

Json withStatus(Work& work, Json task, const std::string& status, const std::string& now);
// The activity entry of a task's new status, worded as the window words it.
void logStatusChange(Work& work, const Json& task);
// Refuses a task whose project does not exist.
void checkProject(Work& work, const Json& task);
// The refusal for a move the status rules do not allow, saying what to do instead.
Refusal notAllowed(const Json& task, const std::string& to);

}  // namespace companion::mcp
