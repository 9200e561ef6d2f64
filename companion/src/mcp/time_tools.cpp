/*
 * Carries out the tools that time work: a task's timer, the entry, correction and removal of
 * sessions, and the report that adds them up. A session is a record with a start and an end, and a
 * null end marks it as running. The tools that change data check their arguments first and throw a
 * Refusal before writing, then store the session and, where the status moves, the task, and last
 * announce and log the change through the Work they were given.
 */
#include "mcp/clock.hpp"
#include "mcp/task_rules.hpp"
#include "mcp/tool_runs.hpp"
#include "session_times.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace companion::mcp {

namespace {

// A hundredth of an hour is 36000 ms, so rounding happens in that unit: 1000000 ms gives 27.8,
// then 28, then 0.28.
double hours(long long ms) {
    return std::round(ms / 36000.0) / 100.0;
}

}  // namespace

// The running timer is checked before the status, and both before the first write. A task already
// in_progress without a running session passes both checks and gets a new session.
Json startTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    if (auto open = work.store().openSessionOf(id))
        throw Refusal("the timer of task " + std::to_string(id) + " is already running (since " +
                      open->at("start").get<std::string>() + "); pause_timer or stop_timer ends it");
    const std::string previous = task["status"];
    // Finished work is reopened on purpose, not by starting its timer.
    if (previous == "done" || (previous != "in_progress" && !canTransition(previous, "in_progress")))
        throw Refusal("task " + std::to_string(id) + " is " + spaced(previous) +
                      "; set its status to in_progress first");
    const auto now = nowText();
    Json session = work.openNewSession(id, now);
    // The returned copy holds the new status and updated_at, and the answer is made from it, so
    // the result must be assigned back.
    task = withStatus(work, task, "in_progress", now);
    work.announce("timer_started", {{"session", session}, {"task_id", id}});
    work.log("timer_started", "Started: " + task["title"].get<std::string>(), "task", id);
    return {{"session", session}, {"task", task}};
}

Json pauseTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    auto open = work.store().openSessionOf(id);
    if (!open) throw Refusal("the timer of task " + std::to_string(id) + " is not running; start_timer starts it");
    const auto now = nowText();
    Json session = work.closeSession(*open, now);
    task = withStatus(work, task, "paused", now);
    work.announce("timer_paused", {{"session", session}, {"task_id", id}});
    work.log("timer_paused", "Paused: " + task["title"].get<std::string>(), "task", id);
    return {{"session", session}, {"task", task}};
}

Json stopTimer(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "status"});
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    static constexpr std::array endings{"done", "partial_done"};
    std::string finalStatus = args.contains("status") ? oneOf(args["status"], "status", endings) : "done";
    const std::string previous = task["status"];
    // A task already in the asked status skips the transition check, so a timer still open on it
    // can be ended.
    if (previous != finalStatus && !canTransition(previous, finalStatus)) throw notAllowed(task, finalStatus);
    const auto now = nowText();
    auto open = work.store().openSessionOf(id);
    // Without a running timer the session in the answer and in the event is null, and the status
    // is still set.
    Json session = open ? work.closeSession(*open, now) : Json();
    task = withStatus(work, task, finalStatus, now);
    work.announce("timer_stopped", {{"session", session}, {"task_id", id}, {"task_status", finalStatus}});
    logStatusChange(work, task);
    return {{"session", session}, {"task", task}};
}

Json runningTimers(Work& work, const Json& args) {
    onlyFields(args, {});
    // Read once, so that every elapsed_ms is measured against the same instant.
    long long now = nowMilliseconds();
    Json timers = Json::array();
    for (const auto& session : work.store().openSessions()) {
        auto task = work.store().get(Kind::Task, session["task_id"]);
        timers.push_back({{"session_id", session["id"]},
                          {"task_id", session["task_id"]},
                          {"title", task ? (*task)["title"] : Json()},
                          {"start", session["start"]},
                          {"elapsed_ms", sessionLength(session, now)}});
    }
    return {{"timers", timers}};
}

// Records a finished session once per idempotency key. The key is looked up before the task and
// the times are checked: a retry would otherwise be refused as overlapping the very session its
// first call stored.
Json logTime(Work& work, const Json& args) {
    onlyFields(args, {"task_id", "start", "end", "idempotency_key"});
    const std::string key = text(args, "idempotency_key");
    if (key.empty() || key.size() > 200)
        throw Refusal("\"idempotency_key\" must be a text of 1 to 200 characters, new for each entry of time");
    Json call = args;
    auto earlier = work.store().remembered("log_time " + key);
    // A key whose session was deleted since answers for nothing: the call records its time anew.
    if (earlier && work.store().get(Kind::Session, (*earlier)["answer"]["session"]["id"].get<long long>())) {
        // The same call again (a retry) gets the first answer; another call under the key is a mistake.
        if ((*earlier)["call"] != call)
            throw Refusal("the idempotency key \"" + key +
                          "\" was already used for another entry of time; use a new key");
        Json answer = (*earlier)["answer"];
        answer["replayed"] = true;
        return answer;
    }
    Json task = work.task(argument(args, "task_id"));
    long long id = task["id"];
    long long start = moment(args, "start"), end = moment(args, "end");
    if (end <= start) throw Refusal("\"end\" must be after \"start\"");
    long long now = nowMilliseconds();
    if (end > now + clockSlackMs)
        throw Refusal("\"end\" is in the future; log_time records time already spent (start_timer times work now)");
    if (auto session = overlappingSession(work.store(), id, start, end, 0, now)) {
        // The span is worked out from start and length, because a running session has no end to
        // read.
        long long from = millisecondsOf((*session)["start"]).value_or(0);
        long long to = from + sessionLength(*session, now);
        throw Refusal("that time overlaps session " + (*session)["id"].dump() + " of task " + std::to_string(id) +
                      " (" + isoText(from) + " to " + isoText(to) + "); choose a time outside it");
    }
    Json session = {
        {"id", work.newId(Kind::Session)}, {"task_id", id}, {"start", isoText(start)}, {"end", isoText(end)}};
    work.put(Kind::Session, session);
    // A closed session arrives in the window as the end of a timer, without a change of status.
    work.announce("timer_stopped", {{"session", session}});
    work.log("time_logged", "Logged " + lengthText(end - start) + " on: " + task["title"].get<std::string>(), "task",
             id);
    Json answer = {{"session", session}, {"task_id", id}, {"replayed", false}};
    // The arguments are kept beside the answer: a later call under this key is compared with the
    // first and answered from the second.
    work.store().remember("log_time " + key, {{"call", call}, {"answer", answer}});
    return answer;
}

namespace {

Json storedSession(Work& work, const Json& value) {
    auto id = idOf(value);
    if (!id) throw Refusal("the session id must be a positive whole number");
    auto session = work.store().get(Kind::Session, *id);
    if (!session) throw Refusal("there is no session " + std::to_string(*id) + "; it may have been deleted");
    return *session;
}

// The activity title of a change to one of a task's sessions: "Session edited: Fix the login".
std::string sessionTitle(Work& work, const char* change, const Json& session) {
    auto task = work.store().get(Kind::Task, session["task_id"].get<long long>());
    return std::string("Session ") + change + ": " +
           (task ? (*task)["title"].get<std::string>() : "task " + session["task_id"].dump());
}

Refusal running(const Json& session) {
    return Refusal("session " + session["id"].dump() + " is running; pause_timer or stop_timer ends it");
}

}  // namespace

Json updateSession(Work& work, const Json& args) {
    onlyFields(args, {"id", "start", "end"});
    Json before = storedSession(work, argument(args, "id"));
    if (!args.contains("start") && !args.contains("end")) throw Refusal("give start, end or both");
    // Only a new end is refused for a running session; its start may be moved while the timer goes
    // on.
    if (args.contains("end") && before["end"].is_null()) throw running(before);
    // The edits go to a copy, so the check below gets the stored and the wanted session side by
    // side, and a refusal leaves the stored one as it was.
    Json session = before;
    if (args.contains("start")) session["start"] = isoText(moment(args, "start"));
    if (args.contains("end")) session["end"] = isoText(moment(args, "end"));
    if (auto refusal = sessionTimesRefusal(work.store(), before, session, nowMilliseconds()))
        throw Refusal(refusal->message);
    work.put(Kind::Session, session);
    work.announce("session_updated", session);
    work.log("session_edited", sessionTitle(work, "edited", session), "task", session["task_id"].get<long long>());
    return {{"session", session}};
}

Json deleteSession(Work& work, const Json& args) {
    onlyFields(args, {"id"});
    // This copy outlives the record: the log title and the answer are made from it after the
    // removal.
    Json session = storedSession(work, argument(args, "id"));
    if (session["end"].is_null()) throw running(session);
    long long id = session["id"];
    work.store().remove(Kind::Session, id);
    work.announce("session_deleted", {{"id", id}});
    work.log("session_deleted", sessionTitle(work, "deleted", session), "task", session["task_id"].get<long long>());
    return {{"deleted", session}};
}

// Adds up the part of each session that lies between from and to. Every counted millisecond goes
// into the total, one task, one project and one day, so each list sums to total_ms. The hours are
// rounded row by row and need not: three tasks of 20 minutes show 0.33 each under a total of 1.
Json timeReport(Work& work, const Json& args) {
    onlyFields(args, {"from", "to", "utc_offset_minutes"});
    long long from = moment(args, "from"), to = moment(args, "to");
    if (to <= from) throw Refusal("\"to\" must be after \"from\"");
    long long offset = 0;
    if (args.contains("utc_offset_minutes")) {
        // The integer type is tested before the value is read. A caller's 120.0 passes, because
        // Tools::call() has already turned it into 120.
        if (!args["utc_offset_minutes"].is_number_integer() ||
            std::abs(args["utc_offset_minutes"].get<long long>()) > 14 * 60)
            throw Refusal("\"utc_offset_minutes\" must be a whole number from -840 to 840");
        offset = args["utc_offset_minutes"].get<long long>() * 60000;
    }
    long long now = nowMilliseconds();
    constexpr long long day = 24LL * 3600 * 1000;
    // Ordered maps give the rows their order: by id, by day, and for projects the empty key first,
    // since an empty optional sorts below every value.
    std::map<long long, long long> perTask, perDay;
    std::map<std::optional<long long>, long long> perProject;
    std::unordered_map<long long, Json> tasks;
    work.store().eachAfter(Kind::Task, 0, [&](Json task) {
        tasks.emplace(task["id"].get<long long>(), std::move(task));
        return true;
    });
    long long total = 0;
    for (const auto& session : work.store().all(Kind::Session)) {
        auto start = millisecondsOf(session["start"]);
        if (!start) continue;
        long long end = *start + sessionLength(session, now);
        // Clips the session to the report: asked for 09:00 to 12:00, a session from 08:30 to 10:00
        // counts one hour.
        long long a = std::max(*start, from), b = std::min(end, to);
        if (b <= a) continue;
        auto task = tasks.find(session["task_id"].get<long long>());
        // Time whose task is not in the store is left out before the total is raised, which keeps
        // the total equal to the rows.
        if (task == tasks.end()) continue;
        total += b - a;
        perTask[task->first] += b - a;
        perProject[idOf(task->second["project_id"])] += b - a;
        // Split over the days it spans, in the caller's time zone.
        for (long long at = a; at < b;) {
            long long local = at + offset;
            // Division cuts toward zero, so a negative remainder takes off one more day to find
            // the right midnight before 1970. With an offset of 7200000, an `at` of 81000000
            // (22:30 UTC) is local 88200000, in day 1, and dayStart becomes 86400000 - 7200000 =
            // 79200000.
            long long dayStart = (local / day - (local % day < 0 ? 1 : 0)) * day - offset;
            long long until = std::min(b, dayStart + day);
            perDay[dayStart] += until - at;
            // dayStart + day lies beyond `at`, so every round moves forward and the loop ends.
            at = until;
        }
    }
    Json taskRows = Json::array(), projectRows = Json::array(), dayRows = Json::array();
    for (auto [id, ms] : perTask)
        taskRows.push_back({{"task_id", id},
                            {"title", tasks[id]["title"]},
                            {"project_id", tasks[id]["project_id"]},
                            {"ms", ms},
                            {"hours", hours(ms)}});
    for (auto [id, ms] : perProject) {
        // A project that is not found keeps a row of its own, shown like the empty key with a null
        // id and the name Unassigned.
        auto project = id ? work.store().get(Kind::Project, *id) : std::nullopt;
        projectRows.push_back({{"project_id", project ? Json(*id) : Json()},
                               {"name", project ? (*project)["name"] : Json("Unassigned")},
                               {"ms", ms},
                               {"hours", hours(ms)}});
    }
    // Adding the offset back turns the UTC moment of local midnight into the local date: 79200000
    // + 7200000 reads 1970-01-02.
    for (auto [start, ms] : perDay)
        dayRows.push_back({{"date", isoText(start + offset).substr(0, 10)}, {"ms", ms}, {"hours", hours(ms)}});
    return {{"from", isoText(from)}, {"to", isoText(to)},       {"total_ms", total}, {"total_hours", hours(total)},
            {"tasks", taskRows},     {"projects", projectRows}, {"days", dayRows}};
}

}  // namespace companion::mcp
