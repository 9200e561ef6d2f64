#pragma once
// How long the user has left keyboard and mouse alone, from the first source that answers:
// GNOME's idle monitor on the session bus (watches, no polling), else the freedesktop screen
// saver's GetSessionIdleTime (KDE and others), else the X server's screen saver extension; the
// last two are read every 10 seconds while a threshold is set, never more often.

#include "glib_glue.hpp"
#include "services/dbus_call.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zandrel {

enum class IdleSource { none, mutter, screensaver, xscreensaver };
std::string_view idleSourceName(IdleSource source) noexcept;

// What successive readings of the idle time mean, for the sources that are polled.
class IdleReadings {
public:
    enum class Change { none, idle, active };
    Change read(std::uint64_t idleMs, std::uint64_t thresholdMs) noexcept;
    void reset() noexcept { idle_ = false; last_ = 0; }

private:
    bool idle_ = false;
    std::uint64_t last_ = 0;
};

class IdleMonitor {
public:
    struct Handlers {
        std::function<void(IdleSource)> available;
        // The moment of the last input, in microseconds of the wall clock.
        std::function<void(std::int64_t lastInput)> idle;
        std::function<void()> active;
    };
    explicit IdleMonitor(Handlers handlers);
    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;
    ~IdleMonitor();

    // Finds the source (once, on the first call) and watches for `minutes` of idle time; 0 stops.
    void setThreshold(std::uint32_t minutes);
    [[nodiscard]] IdleSource source() const noexcept { return source_; }
    [[nodiscard]] bool probed() const noexcept { return probed_; }

private:
    void probe();
    void found(IdleSource source);
    void place();
    void poll();
    void onWatchFired(guint32 id);
    void reportIdle(std::uint64_t idleMs);

    Handlers handlers_;
    IdleSource source_ = IdleSource::none;
    bool probing_ = false;
    bool probed_ = false;
    std::uint32_t minutes_ = 0;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> session_;
    dbus::Subscription fired_;
    guint32 idleWatch_ = 0;
    guint32 activeWatch_ = 0;
    guint pollSource_ = 0;
    IdleReadings readings_;
};

}  // namespace zandrel
