/*
 * Checks a session's start and end against the clock and against the other sessions of its task,
 * all as milliseconds. A plain close is let through first, then the changed times are tested
 * alone, and only then are the task's stored sessions searched for a clash. A refusal marked as a
 * conflict therefore means times that passed every other test. Nothing is written to the store
 * here.
 */
#include "session_times.hpp"

#include "mcp/clock.hpp"

namespace companion {

using mcp::isoText;
using mcp::millisecondsOf;

namespace {

std::optional<long long> timeOf(const Json& session, const char* field) {
    const Json& value = session.value(field, Json());
    return value.is_string() ? millisecondsOf(value.get<std::string>()) : std::nullopt;
}

}  // namespace

std::optional<Json> overlappingSession(Store& store, long long taskId, long long from, long long to, long long exceptId,
                                       long long now) {
    for (auto& session : store.sessionsOf(taskId)) {
        if (session["id"] == exceptId) continue;
        auto start = timeOf(session, "start");
        if (!start) continue;
        // An unreadable end falls back to the start, so such a session takes up one instant and
        // clashes only with a range that has this instant strictly inside.
        long long end = session["end"].is_null() ? now : timeOf(session, "end").value_or(*start);
        // Both comparisons are strict, so sessions may touch: beside a stored 100 to 200, the
        // range 200 to 300 passes, while 199 to 300 clashes.
        if (from < end && *start < to) return std::move(session);
    }
    return std::nullopt;
}

std::optional<TimesRefusal> sessionTimesRefusal(Store& store, const Json& before, const Json& changed, long long now) {
    // A timer's pause, taken as it always was: even one paused within the millisecond it started.
    const bool closingOnly = before["end"].is_null() && !changed["end"].is_null() && before["start"] == changed["start"];
    if (closingOnly) return std::nullopt;
    auto start = timeOf(changed, "start");
    auto end = timeOf(changed, "end");
    if (!start) return TimesRefusal{false, "the start is not a readable time"};
    if (end) {
        if (*end <= *start) return TimesRefusal{false, "the end must be after the start"};
        // With a slack of 60000, an end at now + 60000 passes and one at now + 60001 is refused.
        if (*end > now + clockSlackMs) return TimesRefusal{false, "the end is in the future; a session ends at the latest now"};
    } else if (*start > now + clockSlackMs) {
        return TimesRefusal{false, "the start of a running session is in the future"};
    }
    long long taskId = changed["task_id"].get<long long>();
    long long id = changed["id"].get<long long>();
    if (auto other = overlappingSession(store, taskId, *start, end.value_or(now), id, now)) {
        auto otherStart = timeOf(*other, "start").value_or(0);
        std::string until = (*other)["end"].is_null() ? "now (running)" : isoText(timeOf(*other, "end").value_or(otherStart));
        return TimesRefusal{true, "that time overlaps session " + (*other)["id"].dump() + " of task " + std::to_string(taskId) +
                                      " (" + isoText(otherStart) + " to " + until + "); choose a time outside it"};
    }
    return std::nullopt;
}

}  // namespace companion
