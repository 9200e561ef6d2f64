/*
 * Finds one source of the user's idle time and turns it into two events: gone idle, and back
 * again. The first setThreshold starts probe, which tries the sources in turn; found records the
 * result, tells the owner and has place arm it. With Mutter, place sets a watch and onWatchFired
 * reports; with the other two a timer runs poll, and IdleReadings turns the readings into changes.
 * The D-Bus callbacks and the timer hold a plain `this`, so the destructor cancels the former and
 * removes the latter.
 */
#include "services/idle_monitor.hpp"

#include <gdk/gdkx.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>
#include <optional>

namespace zandrel {

namespace {

// This name and screenSaverName serve in the calls below both as the bus name and as the
// interface.
constexpr const char* mutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* mutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* screenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
// Also how late a polled change may be noticed: with a threshold of 300 seconds, idleness shows up
// at a reading between about 300 and 310.
constexpr guint pollSeconds = 10;

// Milliseconds since the last input by the X server's screen saver extension, or nothing.
std::optional<std::uint64_t> xIdleTime() {
    GdkDisplay* display = gdk_display_get_default();
    // The default display may be a Wayland one, for which the X11 accessor below must not be
    // called.
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(x, &event, &error)) return std::nullopt;
    // Xlib allocates the struct, so XFree has to release it; the pointer does that on the failing
    // return as well.
    std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info || !XScreenSaverQueryInfo(x, DefaultRootWindow(x), info.get())) return std::nullopt;
    return info->idle;
}

}  // namespace

std::string_view idleSourceName(IdleSource source) noexcept {
    switch (source) {
        case IdleSource::mutter: return "mutter";
        case IdleSource::screensaver: return "screensaver";
        case IdleSource::xscreensaver: return "xscreensaver";
        case IdleSource::none: break;
    }
    return "none";
}

// With a threshold of 300000, the readings 295000, 305000, 315000 and 4000 give none, idle, none
// and active. A drop while idle reports active even if the new value still exceeds the threshold;
// idle can then follow at the next reading. A threshold of 0 never starts idleness.
IdleReadings::Change IdleReadings::read(std::uint64_t idleMs, std::uint64_t thresholdMs) noexcept {
    // Idle time that went down means input came since the last reading.
    bool cameBack = idle_ && idleMs < last_;
    last_ = idleMs;
    if (cameBack) {
        idle_ = false;
        return Change::active;
    }
    if (!idle_ && thresholdMs > 0 && idleMs >= thresholdMs) {
        idle_ = true;
        return Change::idle;
    }
    return Change::none;
}

IdleMonitor::IdleMonitor(Handlers handlers) : handlers_(std::move(handlers)), cancellable_(g_cancellable_new()) {}

IdleMonitor::~IdleMonitor() {
    g_cancellable_cancel(cancellable_.get());
    // The timer carries a raw pointer to this object and would otherwise fire after its end.
    if (pollSource_) g_source_remove(pollSource_);
}

void IdleMonitor::setThreshold(std::uint32_t minutes) {
    // An unchanged threshold leaves the running watch alone. Before the probe it must go on
    // regardless, since minutes_ starts at 0 and a first call with 0 still has to find the source.
    if (probed_ && minutes == minutes_) return;
    // Stored before probing: calls that arrive during the probe only change this number, and place
    // uses the latest one when found runs.
    minutes_ = minutes;
    if (!probed_) return probe();
    place();
}

void IdleMonitor::probe() {
    // The flag is never cleared, so a monitor probes once in its life.
    if (probing_) return;
    probing_ = true;
    GError* error = nullptr;
    session_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable_.get(), &error));
    GErrorPtr failure(error);
    if (!session_) return found(xIdleTime() ? IdleSource::xscreensaver : IdleSource::none);
    // Asking for the idle time is itself the test: a reply proves that the service and the method
    // exist, and its value is dropped. The next source is asked only from inside the failed
    // answer, which keeps the order of preference.
    dbus::call(session_.get(), mutterName, mutterPath, mutterName, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"), cancellable_.get(),
               [this](dbus::VariantPtr answer, GUnixFDList*) {
                   if (answer) return found(IdleSource::mutter);
                   dbus::call(session_.get(), screenSaverName, screenSaverPath, screenSaverName, "GetSessionIdleTime", nullptr,
                              G_VARIANT_TYPE("(u)"), cancellable_.get(), [this](dbus::VariantPtr answer, GUnixFDList*) {
                                  if (answer) return found(IdleSource::screensaver);
                                  found(xIdleTime() ? IdleSource::xscreensaver : IdleSource::none);
                              });
               });
}

void IdleMonitor::found(IdleSource source) {
    source_ = source;
    probed_ = true;
    g_message("idle time is read from: %s", std::string(idleSourceName(source)).c_str());
    // Subscribed before place adds the watch, so that its signal finds a listener.
    if (source == IdleSource::mutter)
        fired_ = dbus::Subscription(session_.get(), mutterName, mutterName, "WatchFired", mutterPath,
                                    [this](const char*, const char*, GVariant* parameters) {
                                        guint32 id = 0;
                                        g_variant_get(parameters, "(u)", &id);
                                        onWatchFired(id);
                                    });
    // Told before place arms anything, so the owner learns the source ahead of the first idle
    // event.
    handlers_.available(source);
    place();
}

// Puts the watch (or the polling) in place for the current threshold, removing the old one.
void IdleMonitor::place() {
    if (source_ == IdleSource::mutter) {
        // The callback touches nothing of this object, so this call, unlike the others, goes
        // without the cancellable.
        if (idleWatch_) dbus::call(session_.get(), mutterName, mutterPath, mutterName, "RemoveWatch", g_variant_new("(u)", idleWatch_), nullptr, nullptr, [](auto, auto) {});
        // Forgotten at once, without waiting for the removal, so a late signal from the old watch
        // no longer matches.
        idleWatch_ = 0;
        if (minutes_ == 0) return;
        // Widened before multiplying, which avoids 32-bit overflow and gives the "(t)" format the
        // 64-bit argument it reads: 5 minutes are 300000 ms.
        dbus::call(session_.get(), mutterName, mutterPath, mutterName, "AddIdleWatch", g_variant_new("(t)", std::uint64_t{minutes_} * 60'000),
                   G_VARIANT_TYPE("(u)"), cancellable_.get(), [this](dbus::VariantPtr answer, GUnixFDList*) {
                       if (!answer) return g_warning("the idle watch could not be placed");
                       g_variant_get(answer.get(), "(u)", &idleWatch_);
                   });
        return;
    }
    if (source_ == IdleSource::none) return;
    if (minutes_ == 0) {
        if (pollSource_) g_source_remove(pollSource_);
        pollSource_ = 0;
        // Starts afresh as not idle when a threshold is set again, without reporting the user
        // active.
        readings_.reset();
        return;
    }
    // A running timer needs no change for a new threshold, because poll reads minutes_ each time.
    if (pollSource_) return;
    pollSource_ = g_timeout_add_seconds(pollSeconds, [](gpointer self) noexcept -> gboolean {
        static_cast<IdleMonitor*>(self)->poll();
        return G_SOURCE_CONTINUE;
    }, this);
}

void IdleMonitor::poll() {
    const std::uint64_t threshold = std::uint64_t{minutes_} * 60'000;
    // Copied into the D-Bus callback below, so a late answer is judged by the threshold in force
    // when it was requested.
    auto apply = [this, threshold](std::uint64_t idleMs) {
        switch (readings_.read(idleMs, threshold)) {
            case IdleReadings::Change::idle: return reportIdle(idleMs);
            case IdleReadings::Change::active: return handlers_.active();
            case IdleReadings::Change::none: return;
        }
    };
    if (source_ == IdleSource::xscreensaver) {
        if (auto idle = xIdleTime()) apply(*idle);
        return;
    }
    dbus::call(session_.get(), screenSaverName, screenSaverPath, screenSaverName, "GetSessionIdleTime", nullptr, G_VARIANT_TYPE("(u)"),
               cancellable_.get(), [apply](dbus::VariantPtr answer, GUnixFDList*) {
                   // A failed reading is skipped and leaves readings_ as it was; the timer tries
                   // again.
                   if (!answer) return;
                   guint32 seconds = 0;
                   g_variant_get(answer.get(), "(u)", &seconds);
                   apply(std::uint64_t{seconds} * 1000);
               });
}

void IdleMonitor::reportIdle(std::uint64_t idleMs) {
    // The clock counts microseconds, hence the factor: 300000 ms of idleness put the last input
    // 300000000 µs before now.
    handlers_.idle(g_get_real_time() - static_cast<std::int64_t>(idleMs) * 1000);
}

void IdleMonitor::onWatchFired(guint32 id) {
    // 0 marks an unset watch in both fields, so an id of 0 would match one that does not exist.
    if (id == 0) return;
    if (id == idleWatch_) {
        // The watch fires at the threshold; the absence began at the last input.
        dbus::call(session_.get(), mutterName, mutterPath, mutterName, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"), cancellable_.get(),
                   [this](dbus::VariantPtr answer, GUnixFDList*) {
                       // Stands in when the question fails: the watch fired at the threshold, so
                       // the absence is about that long.
                       std::uint64_t idleMs = std::uint64_t{minutes_} * 60'000;
                       if (answer) g_variant_get(answer.get(), "(t)", &idleMs);
                       reportIdle(idleMs);
                   });
        // Mutter signals the next input through this second watch. idleWatch_ is kept, as the idle
        // watch stays in place for later absences.
        dbus::call(session_.get(), mutterName, mutterPath, mutterName, "AddUserActiveWatch", nullptr, G_VARIANT_TYPE("(u)"), cancellable_.get(),
                   [this](dbus::VariantPtr answer, GUnixFDList*) {
                       if (answer) g_variant_get(answer.get(), "(u)", &activeWatch_);
                   });
    } else if (id == activeWatch_) {
        // An active watch fires once and is gone.
        activeWatch_ = 0;
        handlers_.active();
    }
}

}  // namespace zandrel
