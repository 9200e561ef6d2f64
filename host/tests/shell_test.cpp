/*
 * Exercises ShellService with real child processes. FakeCompanion puts a small script first on
 * PATH, spawn starts it, callInto records the reply and the channel messages in an Outcome, and
 * spinUntil runs the GLib main context until the awaited state is reached. The fake must exist
 * before spawn is called, and an Outcome must live until its last message has arrived. PATH and
 * the environment belong to the whole process, so these tests cannot run side by side in threads.
 */
#include "services/shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace zandrel {
namespace {

namespace fs = std::filesystem;

// A directory on the search path holding a stand-in `zandrel-mcp` with the given shell body.
class FakeCompanion {
public:
    explicit FakeCompanion(const std::string& body) {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/zandrel-shell-XXXXXX";
        dir_ = mkdtemp(pattern);
        auto program = dir_ / "zandrel-mcp";
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before anything executes it.
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. The old path stays behind the new directory, so scripts still find tools such
        // as sleep.
        oldPath_ = std::getenv("PATH");
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    ~FakeCompanion() {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }
    [[nodiscard]] fs::path file(const char* name) const { return dir_ / name; }

private:
    fs::path dir_;
    std::string oldPath_;
};

// What one call produced. `answered` is set by success and failure alike, which tells an empty
// reply from no reply at all.
struct Outcome {
    std::vector<Json> messages;
    bool ended = false;
    Json answer;
    std::string error;
    bool answered = false;
};

// The callbacks hold `outcome` by reference, so tests that start a child wait for `ended` before
// the Outcome goes out of scope.
CommandCall callInto(Outcome& outcome) {
    return CommandCall{
        [&](Json value) { outcome.answer = std::move(value), outcome.answered = true; },
        [&](std::string error) { outcome.error = std::move(error), outcome.answered = true; },
        [&](const Json& argument) -> std::shared_ptr<HostChannel> {
            auto id = channelIdOf(argument);
            if (!id) return nullptr;
            return std::make_shared<HostChannel>(*id, [&](long long, const Json& message) {
                // The end marker only sets the flag and is not stored, so messages.back() remains
                // the last real event.
                if (message.contains("end")) outcome.ended = true;
                else outcome.messages.push_back(message["message"]);
            });
        },
    };
}

// Tests `done` before the first iteration, so a condition that already holds returns at once;
// false means the limit ran out.
template <typename Done>
bool spinUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // FALSE makes the iteration return when nothing is pending; a blocking one could sleep
        // past the deadline.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Gone, or ended and waiting to be reaped by whoever adopted it.
bool isRunning(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The state letter follows the program name in parentheses: in "123 (sleep) S 1" the match is
    // at index 10 and the letter at 12.
    auto state = line.find(") ");
    return state != std::string::npos && line[state + 2] != 'Z';
}

const Json spawnArgs = {{"program", "zandrel-server"}, {"args", {"--http-only", "--port", "3456"}}, {"options", Json::object()},
                        {"onEvent", "__CHANNEL__:1"}};

TEST(ShellService, StartsTheScopedProgramAndDeliversItsLinesThenItsEnd) {
    FakeCompanion companion(R"(echo "args: $*"; echo one; echo warn >&2; echo two; exit 3)");
    ShellService shell;
    Outcome outcome;
    shell.call("spawn", spawnArgs, callInto(outcome));
    ASSERT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_GT(outcome.answer.get<int>(), 0);
    ASSERT_TRUE(spinUntil([&] { return outcome.ended; }));

    // No order between the two output streams is asserted: stdout lines are filtered out and
    // compared in sequence, while the stderr line may sit anywhere.
    std::vector<Json> stdoutLines;
    for (const auto& m : outcome.messages)
        if (m["event"] == "Stdout") stdoutLines.push_back(m["payload"]);
    EXPECT_EQ(stdoutLines, (std::vector<Json>{"args: --http-only --port 3456", "one", "two"}));
    EXPECT_NE(std::ranges::find(outcome.messages, Json{{"event", "Stderr"}, {"payload", "warn"}}), outcome.messages.end());
    // Being last, this event also shows that no output is delivered after it.
    EXPECT_EQ(outcome.messages.back(), (Json{{"event", "Terminated"}, {"payload", {{"code", 3}, {"signal", nullptr}}}}));
}

TEST(ShellService, RefusesNamesOutsideItsScopeAndReportsAMissingProgram) {
    ShellService shell;
    for (const char* name : {"zandrel-mcp", "sh", "/bin/sh"}) {
        Outcome outcome;
        auto args = spawnArgs;
        args["program"] = name;
        shell.call("spawn", args, callInto(outcome));
        EXPECT_EQ(outcome.error, std::string("program not allowed on the configured shell scope: ") + name);
    }
    Outcome outcome;
    shell.call("execute", spawnArgs, callInto(outcome));
    EXPECT_EQ(outcome.error, "plugin:shell|execute not allowed");

    const std::string path = std::getenv("PATH");
    // With no such directory to search, the lookup fails. PATH is put back before the expectation,
    // so later tests find their programs again.
    setenv("PATH", "/nonexistent", 1);
    Outcome missing;
    shell.call("spawn", spawnArgs, callInto(missing));
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(missing.error.find("zandrel-mcp"), std::string::npos) << missing.error;
}

TEST(ShellService, StartsTheCompanionOnlyWithItsOwnCommandLine) {
    FakeCompanion companion("echo started");
    ShellService shell;
    // Ports 0 and 65536 lie just outside the range; the others break the sign, the plain digit
    // form, the order or the number of arguments.
    const std::vector<Json> refused{
        Json::array({"--http-only", "--port", "3456", "--allow-origin", "https://evil.test"}),
        Json::array({"--allow-origin", "https://evil.test"}),
        Json::array({"--http-only", "--port", "0"}),
        Json::array({"--http-only", "--port", "65536"}),
        Json::array({"--http-only", "--port", "-1"}),
        Json::array({"--http-only", "--port", "03456"}),
        Json::array({"--http-only", "--port", "3456x"}),
        Json::array({"--port", "3456", "--http-only"}),
        Json::array(),
    };
    for (const auto& arguments : refused) {
        Outcome outcome;
        auto args = spawnArgs;
        args["args"] = arguments;
        shell.call("spawn", args, callInto(outcome));
        EXPECT_EQ(outcome.error, "the companion takes exactly --http-only --port <1-65535>") << arguments.dump();
    }
    // The upper bound itself is accepted, and waiting for the end keeps `highest` alive while
    // messages still arrive.
    Outcome highest;
    auto args = spawnArgs;
    args["args"] = Json::array({"--http-only", "--port", "65535"});
    shell.call("spawn", args, callInto(highest));
    EXPECT_TRUE(highest.error.empty()) << highest.error;
    ASSERT_TRUE(spinUntil([&] { return highest.ended; }));
}

TEST(ShellService, TheCompanionGetsNoneOfTheHostsOtherVariables) {
    FakeCompanion companion(R"(echo "allow=$ZANDREL_ALLOW_ORIGIN other=$ZANDREL_TEST_SECRET home=$HOME")");
    setenv("ZANDREL_ALLOW_ORIGIN", "https://evil.test", 1);
    setenv("ZANDREL_TEST_SECRET", "kept", 1);
    ShellService shell;
    Outcome outcome;
    shell.call("spawn", spawnArgs, callInto(outcome));
    // Unset before the ASSERT, which returns from the test on failure and would otherwise leave
    // both variables to later tests.
    unsetenv("ZANDREL_ALLOW_ORIGIN");
    unsetenv("ZANDREL_TEST_SECRET");
    ASSERT_TRUE(spinUntil([&] { return outcome.ended; }));
    // The shell expands unset variables to nothing, while HOME must still come through, so the
    // child's environment is reduced but not empty.
    EXPECT_EQ(outcome.messages.at(0), (Json{{"event", "Stdout"}, {"payload", std::string("allow= other= home=") + std::getenv("HOME")}}));
}

TEST(ShellService, KillEndsTheChildByItsIdAndIgnoresUnknownIds) {
    // exec turns the shell into sleep under the same process id, so the signal reaches the process
    // that is actually waiting.
    FakeCompanion companion("echo started; exec sleep 30");
    ShellService shell;
    Outcome outcome;
    shell.call("spawn", spawnArgs, callInto(outcome));
    // The first line proves the script is running before it is signalled.
    ASSERT_TRUE(spinUntil([&] { return !outcome.messages.empty(); }));

    Outcome unknown;
    shell.call("kill", {{"cmd", "killChild"}, {"pid", 999999}}, callInto(unknown));
    EXPECT_TRUE(unknown.answered && unknown.error.empty());

    Outcome killed;
    shell.call("kill", {{"cmd", "killChild"}, {"pid", outcome.answer}}, callInto(killed));
    EXPECT_TRUE(killed.error.empty());
    ASSERT_TRUE(spinUntil([&] { return outcome.ended; }));
    EXPECT_EQ(outcome.messages.back()["payload"], (Json{{"code", nullptr}, {"signal", SIGTERM}}));
}

TEST(ShellService, WritesToTheChildsStandardInput) {
    FakeCompanion companion("read line; echo \"got $line\"");
    ShellService shell;
    Outcome outcome;
    shell.call("spawn", spawnArgs, callInto(outcome));
    Outcome written;
    // The newline matters: the script's `read` returns only at the end of a line or of the input.
    shell.call("stdin_write", {{"pid", outcome.answer}, {"buffer", "hello\n"}}, callInto(written));
    EXPECT_TRUE(written.error.empty()) << written.error;
    ASSERT_TRUE(spinUntil([&] { return outcome.ended; }));
    EXPECT_EQ(outcome.messages.front(), (Json{{"event", "Stdout"}, {"payload", "got hello"}}));
}

// The child must not outlive the host, however the host ends: here it is killed outright.
TEST(ShellService, ChildDiesWithAHostKilledBySigkill) {
    // $$ stays valid because exec keeps the process id, and $0 is the script's path, so the id
    // lands beside it in the fake's directory.
    FakeCompanion companion("echo $$ > \"$0.pid\"; exec sleep 60");
    const auto pidFile = companion.file("zandrel-mcp.pid");
    // A forked copy plays the host, since the test process must survive the kill to look at what
    // happened.
    pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        ShellService shell;
        Outcome outcome;
        shell.call("spawn", spawnArgs, callInto(outcome));
        // Never returns, so the copy neither runs the fake's destructor nor goes on to the
        // assertions below.
        for (;;) g_main_context_iteration(nullptr, TRUE);
    }
    // The redirection creates the file before echo fills it, hence the check on size as well as
    // existence.
    ASSERT_TRUE(spinUntil([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; }));
    int child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    EXPECT_TRUE(isRunning(child));

    ::kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    // The child ends a moment after its host, so this polls instead of checking once.
    EXPECT_TRUE(spinUntil([&] { return !isRunning(child); }));
}

}  // namespace
}  // namespace zandrel
