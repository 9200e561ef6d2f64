#include "services/shell.hpp"

#include "bridge/permissions.hpp"

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace zandrel {

struct ShellService::Child {
    GObjectPtr<GSubprocess> process;
    std::shared_ptr<HostChannel> channel;
    int pid = 0;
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

// Runs `work` on the main thread, after everything queued before it. Always through a source of
// the main context: invoking directly would run it on the calling thread whenever the main loop
// is between iterations, out of order with the lines queued before.
template <typename Work>
void onMainThread(Work work) {
    auto* queued = new Work(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<Work*>(data); });
}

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
    if (!arguments) return call.reject("the arguments of the program must be a list of texts");
    auto channel = call.channel(args.value("onEvent", Json()));
    if (!channel) return call.reject("spawn needs a channel for the program's events");

    hostPid = getpid();
    const std::string programName(*program);
    std::vector<const char*> argv{programName.c_str()};
    for (const auto& argument : *arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    auto launcher = adoptGObject(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
    g_subprocess_launcher_set_child_setup(launcher.get(), setUpChild, nullptr, nullptr);
    GError* raw = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &raw);
    if (!process) {
        GErrorPtr error(raw);
        return call.reject(error->message);
    }

    auto child = std::make_shared<Child>();
    child->process.reset(process);
    child->channel = channel;
    child->pid = std::stoi(g_subprocess_get_identifier(process));
    children_[child->pid] = child;

    readLines(G_INPUT_STREAM(g_object_ref(g_subprocess_get_stdout_pipe(process))), "Stdout", &children_, child);
    readLines(G_INPUT_STREAM(g_object_ref(g_subprocess_get_stderr_pipe(process))), "Stderr", &children_, child);
    struct Waiting {
        std::map<int, ChildPtr>* table;
        ChildPtr child;
    };
    g_subprocess_wait_async(
        process, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) {
            std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
            auto* p = waiting->child->process.get();
            bool exited = g_subprocess_get_if_exited(p);
            waiting->child->terminated = {{"code", exited ? Json(g_subprocess_get_exit_status(p)) : Json()},
                                          {"signal", g_subprocess_get_if_signaled(p) ? Json(g_subprocess_get_term_sig(p)) : Json()}};
            waiting->child->exited = true;
            finishIfDone(*waiting->table, waiting->child);
        },
        new Waiting{&children_, child});
    call.resolve(child->pid);
}

void ShellService::kill(const Json& args, CommandCall& call) {
    auto pid = pidOf(args);
    if (!pid) return call.reject("kill needs the child's process id");
    auto kept = children_.find(*pid);
    if (kept != children_.end()) {
        auto child = kept->second;
        children_.erase(kept);
        g_subprocess_send_signal(child->process.get(), SIGTERM);
        // A child that ignores the request is ended for good a little later.
        g_timeout_add_seconds(
            3,
            [](gpointer data) -> gboolean {
                auto* process = static_cast<GSubprocess*>(data);
                if (!g_subprocess_get_identifier(process)) return G_SOURCE_REMOVE;
                g_subprocess_force_exit(process);
                return G_SOURCE_REMOVE;
            },
            g_object_ref(child->process.get()));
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
    if (!g_output_stream_write_all(g_subprocess_get_stdin_pipe(kept->second->process.get()), bytes.data(), bytes.size(), nullptr, nullptr, &raw)) {
        GErrorPtr error(raw);
        return call.reject(error->message);
    }
    call.resolve(nullptr);
}

void ShellService::shutdown() noexcept {
    for (auto& [pid, child] : children_) g_subprocess_send_signal(child->process.get(), SIGTERM);
    children_.clear();
}

}  // namespace zandrel
