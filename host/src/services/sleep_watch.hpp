#pragma once
// The system's sleep, through logind on the system bus, and the screen lock, through the screen
// saver's ActiveChanged signal on the session bus (GNOME's and the freedesktop one). While timers
// run the watch holds a delay inhibitor, so that the page can note when the time away began before
// the machine sleeps; it lets go once the page has noted it, or after 3 seconds at most.

#include "glib_glue.hpp"
#include "services/dbus_call.hpp"

#include <cstdint>
#include <functional>

namespace zandrel {

class SleepWatch {
public:
    struct Handlers {
        // Moments in microseconds of the wall clock.
        std::function<void(std::int64_t at)> sleep;
        std::function<void()> wake;
        std::function<void(std::int64_t at)> lock;
        std::function<void()> unlock;
    };
    explicit SleepWatch(Handlers handlers);
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;
    ~SleepWatch();

    // Connects to the buses; later calls do nothing.
    void start();
    // Holds the delay inhibitor while timers run, and only then.
    void setTimersRunning(bool running);
    // The page has noted the sleep's start: the machine may sleep.
    void noted() noexcept;

private:
    void takeInhibitor();
    void release() noexcept;

    Handlers handlers_;
    bool started_ = false;
    bool running_ = false;
    bool taking_ = false;
    int inhibitor_ = -1;
    guint releaseTimer_ = 0;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> system_;
    dbus::Subscription prepareForSleep_;
    dbus::Subscription gnomeLock_;
    dbus::Subscription freedesktopLock_;
};

}  // namespace zandrel
