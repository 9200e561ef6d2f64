/*
 * Checks that one data folder has one running instance, and that a later start can reach it.
 * InstanceLock decides who holds the folder; its holder listens on a socket, through which
 * askRunningInstanceToPresent has the callback run. Both sides work out the socket's path from the
 * folder alone, so the path tests ask for the same result each time and for a fallback when the
 * folder's own path is too long.
 */
#include "instance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace zandrel {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder, so locks and sockets of different tests cannot meet.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zandrel-instance-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_F(DataFolder, OneHolderAtATime) {
    auto first = InstanceLock::tryAcquire(folder_);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::tryAcquire(folder_));
    // Another process is refused as well, and the lock goes with its holder.
    pid_t child = fork();
    // The child reports by its exit status, 0 meaning refused. _exit leaves at once, without
    // running the exit handlers inherited from the test program.
    if (child == 0) _exit(InstanceLock::tryAcquire(folder_) ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(folder_));
}

TEST_F(DataFolder, ALaterStartAsksTheRunningOneToPresentItsWindow) {
    auto lock = InstanceLock::tryAcquire(folder_);
    ASSERT_TRUE(lock);
    // A socket left behind by a program that crashed does not stand in the way.
    fs::create_directories(fs::path(lock->socketPath()).parent_path());
    { std::ofstream(lock->socketPath()) << "stale"; }
    int presented = 0;
    lock->listen([&] { ++presented; });

    // The request blocks until it is answered, and the answer needs the main context to turn. So
    // it waits on another thread while this one iterates the context without blocking.
    auto asked = std::async(std::launch::async, [&] { return askRunningInstanceToPresent(folder_); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(presented, 1);

    lock.reset();
    // Releasing the lock also removes the socket file, so a later request finds nobody.
    EXPECT_FALSE(fs::exists(instanceSocketPath(folder_).value()));
    EXPECT_FALSE(askRunningInstanceToPresent(folder_, 1));
}

TEST(InstanceSocketPath, StaysInTheFolderUnlessThePathIsTooLongForASocket) {
    const std::string runtime = "/run/user/1000";
    EXPECT_EQ(instanceSocketPath("/home/ada/.local/share/com.orvenhal.zandrel", runtime).value(),
              "/home/ada/.local/share/com.orvenhal.zandrel/instance.socket");
    std::string deep = "/home/ada/" + std::string(120, 'x');
    auto path = instanceSocketPath(deep, runtime).value();
    EXPECT_TRUE(path.starts_with(runtime + "/"));
    EXPECT_LT(path.size(), 108u);
    // The fallback name depends on the folder: the same folder leads to the same socket, and one
    // more letter leads to another.
    EXPECT_EQ(path, instanceSocketPath(deep, runtime).value());
    EXPECT_NE(path, instanceSocketPath(deep + "y", runtime).value());
}

TEST(InstanceSocketPath, SaysSoWhenNoPathFitsRatherThanCutOne) {
    // A path of 107 bytes still fits with its final NUL; one more does not.
    const std::string folder = "/home/ada/" + std::string(120, 'x');
    // The fallback adds 45 bytes to the runtime folder, so 62 gives 107 and 63 gives 108.
    for (std::size_t runtimeLength : {62u, 63u}) {
        // The leading slash counts towards the length, hence one letter fewer.
        const std::string runtime = "/" + std::string(runtimeLength - 1, 'r');
        auto path = instanceSocketPath(folder, runtime);
        if (runtimeLength == 62u) {
            ASSERT_TRUE(path) << path.error().message;
            EXPECT_EQ(path.value().size(), 107u);
            continue;
        }
        ASSERT_FALSE(path);
        EXPECT_NE(path.error().message.find("too long (108 bytes, at most 107)"), std::string::npos) << path.error().message;
    }
}

}  // namespace
}  // namespace zandrel
