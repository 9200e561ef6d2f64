#pragma once
// Work handed between the main thread, where the window and the page live, and worker threads.

#include <glib.h>

#include <thread>
#include <utility>

namespace zandrel {

// Runs `work` on the main thread, after everything queued before it. Always through a source of
// the main context: invoking directly would run it on the calling thread whenever the main loop
// is between iterations, out of order with what was queued before.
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

// Runs `work` on a thread of its own, then hands its result to `done` on the main thread.
template <typename Work, typename Done>
void offMainThread(Work work, Done done) {
    std::thread([work = std::move(work), done = std::move(done)]() mutable {
        onMainThread([result = work(), done = std::move(done)]() mutable { done(std::move(result)); });
    }).detach();
}

}  // namespace zandrel
