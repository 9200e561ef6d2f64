#include "options.hpp"

#include <charconv>

namespace companion {

const char* const helpText = R"(zandrel-mcp - the companion server of Zandrel

Usage: zandrel-mcp [--database FILE]
       zandrel-mcp --http-only [--port N] [--allow-origin ORIGIN]... [--database FILE]
       zandrel-mcp --sync-folder DIR [--port N] [--database FILE]

Without --http-only it serves the Model Context Protocol (MCP) on standard input and output, one
JSON-RPC message per line, for an AI assistant that starts it; it logs to standard error and ends
when its input ends. Its changes go into the same SQLite file as the HTTP server's, together with
their events, and the HTTP server the Zandrel window runs announces them to the window within a
tenth of a second; when the window is closed they show at its next start.

With --http-only it serves the Zandrel task data over HTTP on the loopback addresses only, for
the Zandrel window and for other tools on this computer, and MCP at /mcp. The Zandrel window
starts it with "--http-only --port 3456" and starts it again when it ends.

Options
  --http-only            Serve HTTP (the window's routes, the REST API, /events and /mcp).
  --port N               The port (default 3456). A port in use ends the program
                         with status 1 and a message.
  --allow-origin ORIGIN  Also let pages of ORIGIN call the server from a browser (repeatable).
                         The Zandrel window's own origin, zandrel://localhost, is always allowed;
                         the environment variable ZANDREL_ALLOW_ORIGIN names one more.
  --database FILE        The SQLite file (default: $XDG_DATA_HOME/com.orvenhal.zandrel/companion.sqlite).
  --sync-folder DIR      Sync with the other machines through DIR (a folder that Syncthing or any
                         folder sync carries), as the window's settings do; serves HTTP as
                         --http-only does, so that a machine without a display keeps syncing.
                         The choice is kept: later starts sync with DIR too.
  --help                 This text.

Safety
  It listens on 127.0.0.1 and ::1 only, and answers only requests whose Host is a loopback
  name (localhost, 127.0.0.1, [::1]), so a web site cannot reach it by renaming itself (DNS
  rebinding). Browsers get CORS answers (preflights included) only for the allowed origins, and
  a request that changes data while naming any other Origin is refused with 403. Tools that send
  no Origin (curl, scripts) are served. At /mcp every request naming an Origin is checked, reads
  included; pages of the server's own address (http://localhost:PORT) are let through too.
  The data folder is made for its user alone (0700) and the database's files 0600; looser ones
  are tightened at start.
  Only programs of the user who runs it are served: another user's get 403. A request naming
  its Host twice gets 400.

MCP (both transports; revisions 2025-11-25 with initialize, and 2026-07-28 with _meta)
  Tools: list_tasks, get_task, create_tasks, update_tasks, set_task_status, delete_task,
  list_projects, create_project, update_project, add_dependency, remove_dependency, start_timer,
  pause_timer, stop_timer, running_timers, log_time, update_session, delete_session,
  time_report. Resources: zandrel://task/{id} and zandrel://project/{id} as Markdown. tools/list describes each tool's arguments and answer.
  POST   /mcp                  one JSON-RPC message, answered with JSON (202 for a notification);
                               GET and DELETE get 405 (no sessions, no server-sent stream)

Routes used by the Zandrel window (JSON in lower camel case; dates as ISO 8601 UTC text)
  PATCH  /api/tasks/ID         change fields of a task: status, title, description, priority,
                               projectId, dependencies, links, tags, dueDate, estimatedTime
                               (null clears a field)
  DELETE /api/tasks/ID         delete a task and its sessions
  PATCH  /api/projects/ID      change name, description, color, type
  DELETE /api/projects/ID      delete a project
  POST   /api/sessions         {id, taskId, start}: a timer session began
  PATCH  /api/sessions/ID      {start?, end?}: a session ended or was corrected (the end after
                               the start, none in the future, no overlap with the same task's
                               sessions)                                     -> session_updated
  DELETE /api/sessions/ID      delete a session                              -> session_deleted
  POST   /api/clear-data       {origin?}: delete all data; the data_cleared event carries
                               {origin} back, so the window knows its own clear
  GET    /sync                 everything: {tasks, projects, sessions, activityLogs} (snake case)
  GET    /events               Server-Sent Events; each event's data is {"payload": ...}

Routes for other tools (every change is stored and announced on /events)
  GET    /api/status           {server, listeners, instance}: how many event streams are open,
                               and the id kept in the data folder (companion.id)
  GET    /api/tasks, /api/tasks/ID, /api/projects, /api/projects/ID, /api/sessions
  POST   /api/tasks            {title, description?, status?, priority?, projectId?, dependencies?,
                                links?, tags?, dueDate?, estimatedTime?}      -> task_created
  POST   /api/tasks/bulk       {tasks: [...]} (at most 1000)                 -> tasks_bulk_created
  PATCH  /api/tasks/ID         as above      -> task_updated, task_status_changed, task_completed
                                                or task_partial_done
  DELETE /api/tasks/ID                                                       -> task_deleted
  POST   /api/projects         {name, color?, type?, description?}           -> project_created
  PATCH  /api/projects/ID                                                    -> project_updated
  DELETE /api/projects/ID                                                    -> project_deleted
  POST   /api/tasks/ID/start   start its timer                               -> timer_started
  POST   /api/tasks/ID/pause   pause its timer                               -> timer_paused
  POST   /api/tasks/ID/stop    {status: "done" | "partial_done"}             -> timer_stopped
  POST   /api/activity         {action, title, detail?, entityType?, entityId?} -> activity_logged
  DELETE /api/activity                                                       -> activity_cleared
  PUT    /api/settings/KEY     {value}                                       -> settings_saved
  POST   /api/notifications/read-all                                         -> notifications_all_read
  DELETE /api/notifications                                                  -> notifications_cleared
  POST   /api/clear-data                                                     -> data_cleared
  GET    /api/sync-folder      {folder, device: {id, name}, devices: [{id, name, lastChange}],
                                lastSync, error}
  PUT    /api/sync-folder      {folder?: DIR | null, deviceName?}: join a sync folder (null: leave
                               it, keeping the data), name this device
  POST   /api/sync-folder/now  write and read the sync folder now

Changes sent by the Zandrel window itself are stored but not announced back to it.
New records get ids above every id the server has seen; records sent by the window keep the ids
the window gave them. A malformed body, an unknown route or an unknown record gets a 4xx status
with {"error": "..."} and changes nothing.
)";

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") options.help = true;
        else if (arg == "--http-only") options.httpOnly = true;
        else if (arg == "--port") {
            const std::string* text = value();
            int port = 0;
            if (!text) return {std::nullopt, "--port needs a number"};
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
            if (error != std::errc() || end != text->data() + text->size() || port < 1 || port > 65535)
                return {std::nullopt, "--port needs a number from 1 to 65535, not \"" + *text + "\""};
            options.port = port;
        } else if (arg == "--allow-origin") {
            const std::string* origin = value();
            if (!origin || origin->empty()) return {std::nullopt, "--allow-origin needs an origin"};
            options.allowedOrigins.push_back(*origin);
        } else if (arg == "--database") {
            const std::string* path = value();
            if (!path || path->empty()) return {std::nullopt, "--database needs a file"};
            options.databasePath = *path;
        } else if (arg == "--sync-folder") {
            const std::string* folder = value();
            if (!folder || folder->empty()) return {std::nullopt, "--sync-folder needs a folder"};
            options.syncFolder = *folder;
            options.httpOnly = true;
        } else return {std::nullopt, "unknown option \"" + arg + "\" (see --help)"};
    }
    return {options, ""};
}

}  // namespace companion
