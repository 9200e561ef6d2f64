#pragma once
// The rules a session's times keep whoever changes them, the window's routes and the tools alike:
// the end after the start, nothing ending in the future, and no overlap with another session of
// the same task. Sessions of different tasks may overlap, since several timers can run at once.

#include "records.hpp"
#include "store.hpp"

#include <optional>
#include <string>

namespace companion {

// How far past this clock an end may lie: the window's clock and ours can differ a little.
constexpr long long clockSlackMs = 60000;

struct TimesRefusal {
    // True when the times are fine alone but clash with another session (answered 409, else 400).
    bool conflict;
    std::string message;
};

// The first other session of `taskId` (not `exceptId`) that shares time with [from, to); an open
// session runs up to `now`.
std::optional<Json> overlappingSession(Store& store, long long taskId, long long from, long long to, long long exceptId,
                                       long long now);

// Why `changed`, the stored session `before` with new times, breaks the rules, or nothing. Closing
// an open session without moving its start is what pausing a timer does, and is always taken.
std::optional<TimesRefusal> sessionTimesRefusal(Store& store, const Json& before, const Json& changed, long long now);

}  // namespace companion
