/*
 * Checks repeat rule text and works out when a repeating task falls due next, then stores that
 * next task. A rule passes its own checks on parts and values first and is then read by libical.
 * Dates go from ISO text to epoch seconds to local wall-clock fields, are stepped through by a
 * libical iterator, and return by the reverse path to UTC text. Milliseconds travel beside them,
 * since the calendar fields hold whole seconds only.
 */
#include "repeat_rule.hpp"

#include <glib.h>
#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <ctime>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace companion {

namespace {

constexpr std::array frequencies{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
const std::set<std::string> ruleParts{"FREQ", "INTERVAL", "COUNT", "UNTIL", "BYDAY", "BYMONTHDAY", "BYMONTH", "BYSETPOS", "BYYEARDAY", "BYWEEKNO", "WKST"};

// The cast to unsigned char matters: std::toupper is undefined for negative values, which plain
// char can give for non-ASCII bytes.
std::string upper(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct IteratorFree {
    void operator()(icalrecur_iterator* iterator) const noexcept { icalrecur_iterator_free(iterator); }
};

// libical reports a rule it cannot read through its global error number.
std::optional<icalrecurrencetype> parsed(const std::string& rule) {
    // Cleared beforehand so that an error left by an earlier call is not blamed on this rule, and
    // again on failure so that it does not linger.
    icalerror_clear_errno();
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.c_str());
    if (icalerrno != ICAL_NO_ERROR || recurrence.freq == ICAL_NO_RECURRENCE) {
        icalerror_clear_errno();
        return std::nullopt;
    }
    return recurrence;
}

// Nothing is returned for text GLib cannot read, including text without a zone, as no default zone
// is passed; `milliseconds` is then left untouched.
std::optional<std::time_t> secondsOf(const std::string& iso, int& milliseconds) {
    GDateTime* parsedTime = g_date_time_new_from_iso8601(iso.c_str(), nullptr);
    if (!parsedTime) return std::nullopt;
    auto seconds = static_cast<std::time_t>(g_date_time_to_unix(parsedTime));
    milliseconds = g_date_time_get_microsecond(parsedTime) / 1000;
    g_date_time_unref(parsedTime);
    return seconds;
}

// The local wall-clock time of `seconds` as a floating time, which libical reckons without a zone.
icaltimetype floatingAt(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    icaltimetype time = icaltime_null_time();
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    return time;
}

std::string isoOfLocal(const icaltimetype& time, int milliseconds) {
    std::tm local{};
    local.tm_year = time.year - 1900;
    local.tm_mon = time.month - 1;
    local.tm_mday = time.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    local.tm_isdst = -1;  // whichever offset the zone has on that day
    std::time_t seconds = std::mktime(&local);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, milliseconds);
    return text;
}

}  // namespace

std::optional<std::string> repeatRuleProblem(const std::string& rule) {
    const std::string shape = "'" + rule + "' is not a repeat rule like 'FREQ=WEEKLY;BYDAY=MO'";
    std::map<std::string, std::string> parts;
    std::stringstream stream(rule);
    std::string part;
    while (std::getline(stream, part, ';')) {
        auto equals = part.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == part.size() || part.find('=', equals + 1) != std::string::npos) return shape;
        std::string name = upper(part.substr(0, equals));
        // Names are upper-cased before they are stored, so 'FREQ=DAILY;freq=WEEKLY' counts as a
        // duplicate and is refused.
        if (!ruleParts.contains(name) || !parts.emplace(name, upper(part.substr(equals + 1))).second) return shape;
    }
    // std::getline yields no empty part after a final ';', so that case is tested here. The
    // emptiness test must come first: back() on an empty rule is undefined.
    if (parts.empty() || rule.back() == ';') return shape;
    if (!parts.contains("FREQ") || std::ranges::find(frequencies, parts["FREQ"]) == frequencies.end())
        return "a repeat rule needs FREQ of DAILY, WEEKLY, MONTHLY, YEARLY";
    // Nine digits at most keep a COUNT within an int, and refusing 0 leaves 0 free to mean "no
    // COUNT" in nextOccurrence.
    static const std::regex positiveWhole("[1-9][0-9]{0,8}"), untilForm("[0-9]{8}(T[0-9]{6}Z?)?");
    for (const char* name : {"INTERVAL", "COUNT"})
        if (parts.contains(name) && !std::regex_match(parts[name], positiveWhole)) return std::string(name) + " must be a whole number from 1";
    if (parts.contains("UNTIL") && !std::regex_match(parts["UNTIL"], untilForm)) return "UNTIL must be a date like 20271231 or 20271231T235959";
    if (parts.contains("UNTIL") && parts.contains("COUNT")) return "a repeat rule ends either UNTIL a date or after a COUNT, not both";
    // Values such as those of BYDAY or BYMONTH have not been looked at so far; libical decides on
    // them.
    if (!parsed(rule)) return shape;
    return std::nullopt;
}

std::optional<Occurrence> nextOccurrence(const std::string& rule, const std::optional<std::string>& due, const std::string& doneAt) {
    if (repeatRuleProblem(rule)) return std::nullopt;
    auto recurrence = parsed(rule);
    if (!recurrence) return std::nullopt;
    const int count = recurrence->count;
    // This was the last one. COUNT=3 gives a task with COUNT=2, then one with COUNT=1, which ends
    // here: three in all.
    if (count == 1) return std::nullopt;
    // The count left is this side's bookkeeping: the library reckons dates only.
    recurrence->count = 0;

    int milliseconds = 0;
    // Reckoned from the due date, not from when the task was done: a daily task due on 1 March and
    // done on 5 March is next due on 2 March.
    auto seconds = secondsOf(due.value_or(doneAt), milliseconds);
    if (!seconds) return std::nullopt;
    icaltimetype from = floatingAt(*seconds);
    // With no due date only the day counts. A daily task done on Monday at 15:30 starts from
    // Monday 00:00, and the next is Tuesday 00:00 local time.
    if (!due) {
        from.hour = from.minute = from.second = 0;
        milliseconds = 0;
    }
    std::unique_ptr<icalrecur_iterator, IteratorFree> iterator(icalrecur_iterator_new(*recurrence, from));
    if (!iterator) return std::nullopt;
    // The start itself comes first when the rule names it; a bounded walk guards against a rule
    // that names no later day.
    for (int i = 0; i < 1000; i++) {
        icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next)) return std::nullopt;
        // Strictly later than the start, or a task due on a Monday with BYDAY=MO would be given
        // its own date again.
        if (icaltime_compare(next, from) <= 0) continue;
        std::string repeat = rule;
        // Only the number changes and the other parts keep their text. A rule without COUNT has
        // count 0 and is passed on as it is.
        if (count > 1) repeat = std::regex_replace(rule, std::regex("COUNT=[0-9]+", std::regex::icase), "COUNT=" + std::to_string(count - 1));
        return Occurrence{isoOfLocal(next, milliseconds), repeat};
    }
    return std::nullopt;
}

std::optional<Json> addNextOccurrence(Store& store, Json& task, const std::string& now) {
    const Json rule = task.value("repeat", Json());
    // The link to a next occurrence guards against duplicates: a task set back and done again
    // keeps the one it made.
    if (task["status"] != "done" || !rule.is_string() || !task.value("next_occurrence_id", Json()).is_null()) return std::nullopt;
    const Json due = task.value("due_date", Json());
    auto next = nextOccurrence(rule.get<std::string>(), due.is_string() ? std::optional(due.get<std::string>()) : std::nullopt, now);
    if (!next) return std::nullopt;
    long long id = store.nextId(Kind::Task);
    // Throws when no id is left, before the store or `task` has been changed.
    checkIdRoom(Kind::Task, id);
    Json occurrence = task;
    occurrence["id"] = id;
    occurrence["status"] = "not_started";
    // Dependencies belong to the occurrence that had them.
    occurrence["dependencies"] = Json::array();
    occurrence["due_date"] = next->dueDate;
    occurrence["repeat"] = next->repeat;
    occurrence["next_occurrence_id"] = nullptr;
    occurrence["created_at"] = now;
    occurrence["updated_at"] = now;
    store.put(Kind::Task, occurrence);
    // Set after the copy was taken and stored, so the new task starts without a link; the caller
    // still has to store `task`.
    task["next_occurrence_id"] = id;
    return occurrence;
}

}  // namespace companion
