#pragma once
// Times as the store keeps them (ISO 8601 UTC text) and as sums are made of them (milliseconds).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace companion::mcp {

// Milliseconds since 1970 of an ISO 8601 time; a plain date (2026-12-20) is its midnight UTC.
std::optional<long long> millisecondsOf(const std::string& text);
// "2026-12-20T09:30:00.000Z".
std::string isoText(long long milliseconds);
long long nowMilliseconds();

// How long a stored session lasted; an open one counts up to `now`; 0 when its times are unreadable.
long long sessionLength(const nlohmann::json& session, long long now);

// The time tracked on a task: its sessions, their sum up to `now`, and whether one is open.
struct Tracked {
    std::size_t sessions = 0;
    long long milliseconds = 0;
    bool running = false;
};
Tracked trackedOn(const std::vector<nlohmann::json>& sessions, long long now);

// "1 h 05 min", "12 min", "40 s".
std::string lengthText(long long milliseconds);

}  // namespace companion::mcp
