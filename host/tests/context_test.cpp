/*
 * Builds application contexts and checks their window settings, assets and icon, along with the
 * thread they are built on. Called directly, buildContext reports a missing entry document with an
 * exception. Through buildContextOnThread a failure ends the process with status 101 instead,
 * which is why those cases run as death tests. The last tests look at the registered services and
 * at the compiled-in context.
 */
#include "app.hpp"
#include "context.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <stdexcept>
#include <string>

using namespace zandrel;

namespace {

const std::array<unsigned char, windowIconBytes> blankIcon{};
const unsigned char nothing[] = {0};

AppContext minimalContext() {
    // Static storage keeps the table alive after the return, so a context that merely refers to it
    // stays valid.
    static const AssetEntry entries[] = {{"/index.html", nothing, 1, 0}};
    return buildContext(entries, blankIcon);
}

}  // namespace

TEST(ApplicationContext, IsBuiltOnANamedThreadWithAnEightMebibyteStack) {
    std::string threadName;
    std::size_t stackSize = 0;
    pthread_t builder{};
    AppContext context = buildContextOnThread([&] {
        // Linux limits a thread name to 16 bytes with its final NUL; the 15 characters of the
        // expected name just fit.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        builder = pthread_self();
        pthread_attr_t attributes;
        // This fills the attributes from the running thread, so the size read next is the one in
        // effect; the object must be destroyed afterwards.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        return minimalContext();
    });
    EXPECT_EQ(threadName, "gen-app-context");
    EXPECT_EQ(stackSize, 8u * 1024 * 1024);
    EXPECT_FALSE(pthread_equal(builder, pthread_self()));
    EXPECT_EQ(context.window.title, "Zandrel");
}

TEST(ApplicationContext, HoldsTheWindowDescription) {
    const WindowConfig window = minimalContext().window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.entryPath, "/");
    EXPECT_EQ(window.innerWidth, 1280);
    EXPECT_EQ(window.innerHeight, 800);
    EXPECT_TRUE(window.resizable);
    EXPECT_TRUE(window.decorated);
    EXPECT_FALSE(window.zoomShortcuts);
    EXPECT_FALSE(window.developerTools);
}

TEST(ApplicationContext, RefusesAPageWithoutEntryDocument) {
    static const AssetEntry entries[] = {{"/favicon.svg", nothing, 1, 0}};
    EXPECT_THROW(buildContext(entries, blankIcon), std::runtime_error);
}

TEST(ApplicationContextDeathTest, AFailedBuildEndsTheProcessWithStatus101) {
    // This style runs the test binary anew for the death test instead of continuing in a plain
    // fork, which matters for code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildContextOnThread([]() -> AppContext { throw std::runtime_error("broken"); }),
                testing::ExitedWithCode(101), "generated application context failed during its creation");
}

TEST(ApplicationContextDeathTest, AThreadThatCannotBeCreatedEndsTheProcessWithStatus101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No machine can map a stack this large, so the thread cannot be created.
    EXPECT_EXIT(buildContextOnThread(minimalContext, std::size_t{1} << 50), testing::ExitedWithCode(101),
                "unable to create thread with 8MiB stack: .+");
}

TEST(ApplicationBuilder, RegistersChildProcessesNotificationsFilesBackupsTheCompanionIdAndPresence) {
    auto names = defaultBuilder().serviceNames();
    // Vectors compare element by element, so the order of registration counts as well as the
    // names.
    EXPECT_EQ(names, (std::vector<std::string_view>{"shell", "notification", "file", "backup", "companion", "presence"}));
}

TEST(ApplicationContext, TheCompiledInContextCarriesThePageAndTheIcon) {
    AppContext context = buildContextOnThread(buildGeneratedContext);
    EXPECT_FALSE(context.assets.empty());
    // 32 rows of 32 pixels at four bytes each make 4096.
    EXPECT_EQ(context.icon.size(), 4096u);
}
