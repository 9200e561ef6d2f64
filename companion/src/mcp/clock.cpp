#include "mcp/clock.hpp"

#include <chrono>
#include <cstdio>
#include <glib.h>
#include <regex>

namespace companion::mcp {

std::optional<long long> millisecondsOf(const std::string& text) {
    static const std::regex plainDate(R"(\d{4}-\d{2}-\d{2})");
    std::string full = std::regex_match(text, plainDate) ? text + "T00:00:00Z" : text;
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* parsed = g_date_time_new_from_iso8601(full.c_str(), utc);
    g_time_zone_unref(utc);
    if (!parsed) return std::nullopt;
    long long ms = g_date_time_to_unix(parsed) * 1000 + g_date_time_get_microsecond(parsed) / 1000;
    g_date_time_unref(parsed);
    return ms;
}

std::string isoText(long long milliseconds) {
    long long seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
    GDateTime* time = g_date_time_new_from_unix_utc(seconds);
    if (!time) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", g_date_time_get_year(time),
                  g_date_time_get_month(time), g_date_time_get_day_of_month(time), g_date_time_get_hour(time),
                  g_date_time_get_minute(time), g_date_time_get_second(time), milliseconds - seconds * 1000);
    g_date_time_unref(time);
    return text;
}

long long nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long sessionLength(const nlohmann::json& session, long long now) {
    auto start =
        session.contains("start") && session["start"].is_string() ? millisecondsOf(session["start"]) : std::nullopt;
    if (!start) return 0;
    const auto& end = session.value("end", nlohmann::json());
    auto stop = end.is_string() ? millisecondsOf(end) : std::optional<long long>(now);
    return stop && *stop > *start ? *stop - *start : 0;
}

Tracked trackedOn(const std::vector<nlohmann::json>& sessions, long long now) {
    Tracked tracked{sessions.size()};
    for (const auto& session : sessions) {
        tracked.milliseconds += sessionLength(session, now);
        tracked.running = tracked.running || session["end"].is_null();
    }
    return tracked;
}

std::string lengthText(long long milliseconds) {
    long long minutes = milliseconds / 60000;
    char text[48];
    if (minutes >= 60)
        std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
    else if (minutes > 0)
        std::snprintf(text, sizeof text, "%lld min", minutes);
    else
        std::snprintf(text, sizeof text, "%lld s", milliseconds / 1000);
    return text;
}

}  // namespace companion::mcp
