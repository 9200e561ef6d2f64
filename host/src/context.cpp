/*
 * Checks and assembles the application context, on a thread whose stack size the caller can
 * choose. The starting thread waits for the result, so the two never work on the job at the same
 * time. Failures on either side end in one exit with a message on stderr.
 */
#include "context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace zandrel {

AppContext buildContext(AssetTable assets, std::span<const unsigned char, windowIconBytes> icon) {
    bool hasEntryDocument = false;
    for (const auto& entry : assets) hasEntryDocument |= entry.path == "/index.html";
    if (!hasEntryDocument) throw std::runtime_error("the embedded page has no /index.html");
    return AppContext{WindowConfig{}, icon, assets};
}

namespace {

struct ThreadJob {
    const std::function<AppContext()>* build;
    std::optional<AppContext> context;
};

// An exception must not leave a thread's start function; any kind becomes an empty context, which
// the waiting thread reports.
void* runJob(void* raw) noexcept {
    auto* job = static_cast<ThreadJob*>(raw);
    pthread_setname_np(pthread_self(), contextThreadName);
    try {
        job->context = (*job->build)();
    } catch (...) {
        job->context.reset();
    }
    return nullptr;
}

[[noreturn]] void fail(const char* message, int error) {
    // Zero means there is no system error to name.
    if (error) std::fprintf(stderr, "%s: %s\n", message, std::strerror(error));
    else std::fprintf(stderr, "%s\n", message);
    std::exit(101);
}

}  // namespace

AppContext buildContextOnThread(const std::function<AppContext()>& build, std::size_t stackSize) {
    // Lives on this function's stack, and the thread writes into it; the join below keeps it valid
    // until the thread is done.
    ThreadJob job{&build, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The pthread functions return their error code instead of setting errno, so it is carried
    // along to fail.
    int error = pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    if (!error) error = pthread_create(&thread, &attributes, runJob, &job);
    pthread_attr_destroy(&attributes);
    if (error) fail("unable to create thread with 8MiB stack", error);
    pthread_join(thread, nullptr);
    if (!job.context) fail("the generated application context failed during its creation", 0);
    return std::move(*job.context);
}

}  // namespace zandrel
