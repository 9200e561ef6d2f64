#pragma once
// Repeat rules (RFC 5545 RRULE text without its "RRULE:" prefix) and a repeating task's next
// occurrence, reckoned by libical in local wall-clock time as the window reckons them: a task due
// at 09:00 stays due at 09:00 across a daylight-saving change, and days a month lacks are skipped.

#include "records.hpp"
#include "store.hpp"

#include <optional>
#include <string>

namespace companion {

// Why `rule` cannot be a task's repeat rule (a sentence), or nothing when it can.
std::optional<std::string> repeatRuleProblem(const std::string& rule);

struct Occurrence {
    std::string dueDate;  // ISO 8601 UTC, as records keep dates
    std::string repeat;   // the rule the next task carries: a COUNT counts down by one
};

// The occurrence after one due `due` (without a due date: after the local day `doneAt` falls on),
// or nothing once the rule has ended. A COUNT counts the occurrences left including this one.
std::optional<Occurrence> nextOccurrence(const std::string& rule, const std::optional<std::string>& due, const std::string& doneAt);

// When `task` has just become done and repeats, the next occurrence is stored and `task` (not yet
// stored) names it; a task that names one already makes none. The new record is returned.
std::optional<Json> addNextOccurrence(Store& store, Json& task, const std::string& now);

}  // namespace companion
