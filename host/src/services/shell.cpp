#include "services/shell.hpp"

#include "bridge/permissions.hpp"
#include "main_thread.hpp"

#include <algorithm>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zandrel {

struct ShellService::Child {
    GPid pid = 0;
    GObjectPtr<GOutputStream> stdinPipe;
    std::shared_ptr<HostChannel> channel;
    int openStreams = 2;
    bool exited = false;
    Json terminated;
};

namespace {

pid_t hostPid = 0;

// In the child, before it runs the program: end with the host, however the host ends.
void setUpChild(gpointer) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != hostPid) _exit(127);  // the host is already gone
}

using ChildPtr = std::shared_ptr<ShellService::Child>;

// Terminated goes last: after the exit and after both output streams have ended.
void finishIfDone(std::map<int, ChildPtr>& table, const ChildPtr& child) {
    if (!child->exited || child->openStreams > 0) return;
    child->channel->send({{"event", "Terminated"}, {"payload", child->terminated}});
    child->channel->close();
    auto kept = table.find(child->pid);
    if (kept != table.end() && kept->second == child) table.erase(kept);
}

void readLines(GInputStream* stream, const char* event, std::map<int, ChildPtr>* table, ChildPtr child) {
    // The reading thread owns a reference to the stream; lines go to the main thread one by one.
    std::thread([stream, event, table, child]() mutable {
        auto data = adoptGObject(g_data_input_stream_new(stream));
        g_object_unref(stream);
        for (;;) {
            GError* raw = nullptr;
            gsize length = 0;
            char* line = g_data_input_stream_read_line_utf8(data.get(), &length, nullptr, &raw);
            if (line) {
                std::string text(line, length);
                g_free(line);
                onMainThread([child, event, text = std::move(text)] { child->channel->send({{"event", event}, {"payload", text}}); });
                continue;
            }
            if (raw) {
                std::string message = raw->message;
                g_error_free(raw);
                onMainThread([child, message] { child->channel->send({{"event", "Error"}, {"payload", message}}); });
            }
            break;
        }
        onMainThread([table, child] {
            --child->openStreams;
            finishIfDone(*table, child);
        });
    }).detach();
}

std::optional<std::vector<std::string>> argumentList(const Json& value) {
    if (value.is_null()) return std::vector<std::string>{};
    if (value.is_string()) return std::vector<std::string>{value.get<std::string>()};
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& item : value) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

// The one command line the page may start the companion with: a page must not widen who the
// companion serves (--allow-origin) or where it keeps its data.
bool isCompanionCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3 || arguments[0] != "--http-only" || arguments[1] != "--port") return false;
    const auto& port = arguments[2];
    if (port.empty() || port.size() > 5 || port[0] == '0' || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoi(port) <= 65535;
}

// What the companion needs of the host's environment to find its data and speak the user's
// language; nothing else of the host's (such as ZANDREL_ALLOW_ORIGIN) reaches it.
std::vector<std::string> companionEnvironment() {
    std::vector<std::string> kept;
    for (const char* name : {"PATH", "HOME", "USER", "LOGNAME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "LANG", "LC_ALL", "LC_MESSAGES", "TZ"})
        if (const char* value = g_getenv(name)) kept.push_back(std::string(name) + "=" + value);
    return kept;
}

std::optional<int> pidOf(const Json& args) {
    auto pid = args.find("pid");
    if (pid == args.end() || !pid->is_number_integer()) return std::nullopt;
    return pid->get<int>();
}

}  // namespace

void ShellService::call(std::string_view command, const Json& args, CommandCall call) {
    if (command == "spawn") return spawn(args, call);
    if (command == "kill") return kill(args, call);
    if (command == "stdin_write") return writeStdin(args, call);
    call.reject("plugin:shell|" + std::string(command) + " not allowed");
}

void ShellService::spawn(const Json& args, CommandCall& call) {
    std::string name = args.value("program", Json()).is_string() ? args["program"].get<std::string>() : "";
    auto program = scopedProgram(name);
    if (!program) return call.reject(notInScopeMessage(name));
    auto arguments = argumentList(args.value("args", Json()));
    if (!arguments || !isCompanionCommandLine(*arguments)) return call.reject("the companion takes exactly --http-only --port <1-65535>");
    auto channel = call.channel(args.value("onEvent", Json()));
    if (!channel) return call.reject("spawn needs a channel for the program's events");

    hostPid = getpid();
    const std::string programName(*program);
    std::vector<const char*> argv{programName.c_str()};
    for (const auto& argument : *arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // Spawned by hand rather than through GSubprocess: its process id is gone as soon as GLib
    // reaps a child that ends at once, and the answer must carry it. The child is reaped here.
    GPid pid = 0;
    int in = -1, out = -1, err = -1;
    GError* raw = nullptr;
    auto environment = companionEnvironment();
    std::vector<const char*> envp;
    for (const auto& variable : environment) envp.push_back(variable.c_str());
    envp.push_back(nullptr);
    if (!g_spawn_async_with_pipes_and_fds(nullptr, argv.data(), envp.data(), static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                          setUpChild, nullptr, -1, -1, -1, nullptr, nullptr, 0, &pid, &in, &out, &err, &raw)) {
        GErrorPtr error(raw);
        return call.reject(error->message);
    }

    auto child = std::make_shared<Child>();
    child->pid = pid;
    child->stdinPipe = adoptGObject(g_unix_output_stream_new(in, TRUE));
    child->channel = channel;
    children_[pid] = child;

    readLines(g_unix_input_stream_new(out, TRUE), "Stdout", &children_, child);
    readLines(g_unix_input_stream_new(err, TRUE), "Stderr", &children_, child);
    struct Waiting {
        std::map<int, ChildPtr>* table;
        ChildPtr child;
    };
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        [](GPid ended, gint status, gpointer data) {
            auto* waiting = static_cast<Waiting*>(data);
            g_spawn_close_pid(ended);
            waiting->child->terminated = {{"code", WIFEXITED(status) ? Json(WEXITSTATUS(status)) : Json()},
                                          {"signal", WIFSIGNALED(status) ? Json(WTERMSIG(status)) : Json()}};
            waiting->child->exited = true;
            finishIfDone(*waiting->table, waiting->child);
        },
        new Waiting{&children_, child}, [](gpointer data) { delete static_cast<Waiting*>(data); });
    call.resolve(child->pid);
}

void ShellService::kill(const Json& args, CommandCall& call) {
    auto pid = pidOf(args);
    if (!pid) return call.reject("kill needs the child's process id");
    auto kept = children_.find(*pid);
    if (kept != children_.end()) {
        auto child = kept->second;
        children_.erase(kept);
        if (child->exited) return call.resolve(nullptr);  // reaped already: its id may name another process now
        ::kill(child->pid, SIGTERM);
        // A child that ignores the request is ended for good a little later. Until it is reaped
        // (on this thread) its process id cannot name another process.
        auto* later = new ChildPtr(child);
        g_timeout_add_seconds_full(
            G_PRIORITY_DEFAULT, 3,
            [](gpointer data) -> gboolean {
                const auto& waited = *static_cast<ChildPtr*>(data);
                if (!waited->exited) ::kill(waited->pid, SIGKILL);
                return G_SOURCE_REMOVE;
            },
            later, [](gpointer data) { delete static_cast<ChildPtr*>(data); });
    }
    call.resolve(nullptr);
}

void ShellService::writeStdin(const Json& args, CommandCall& call) {
    auto pid = pidOf(args);
    auto kept = pid ? children_.find(*pid) : children_.end();
    if (kept == children_.end()) return call.reject("no child with that process id");
    std::string bytes;
    const Json buffer = args.value("buffer", Json());
    if (buffer.is_string()) bytes = buffer.get<std::string>();
    else if (buffer.is_array()) {
        for (const auto& b : buffer) {
            if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 255) return call.reject("the buffer must be text or a list of bytes");
            bytes.push_back(static_cast<char>(b.get<int>()));
        }
    } else return call.reject("the buffer must be text or a list of bytes");
    GError* raw = nullptr;
    if (!g_output_stream_write_all(kept->second->stdinPipe.get(), bytes.data(), bytes.size(), nullptr, nullptr, &raw)) {
        GErrorPtr error(raw);
        return call.reject(error->message);
    }
    call.resolve(nullptr);
}

void ShellService::shutdown() noexcept {
    for (auto& [pid, child] : children_)
        if (!child->exited) ::kill(pid, SIGTERM);
    children_.clear();
}

}  // namespace zandrel
