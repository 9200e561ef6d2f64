/*
 * Reports sleep, wake, lock and unlock to the owner's handlers, and delays sleep while timers run.
 * start() connects and subscribes to the signals. The inhibitor is a file descriptor from logind:
 * takeInhibitor() asks for it asynchronously, and release() closes it, whether the page has noted
 * the sleep, the timer fires, the timers stop or the object ends. running_ says that one is
 * wanted, taking_ that an answer is pending, inhibitor_ that one is held.
 */
#include "services/sleep_watch.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace zandrel {

namespace {

constexpr const char* logindName = "org.freedesktop.login1";
constexpr const char* logindPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
// logind itself waits 5 seconds for a delay inhibitor by default.
constexpr guint releaseAfterSeconds = 3;

// Blocks until connected and hands the reference to the caller; on failure logs the reason, frees
// the error and gives null.
GDBusConnection* bus(GBusType type, GCancellable* cancellable) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(type, cancellable, &error);
    if (!connection) g_message("no %s bus: %s", type == G_BUS_TYPE_SYSTEM ? "system" : "session", error->message);
    GErrorPtr failure(error);
    return connection;
}

}  // namespace

SleepWatch::SleepWatch(Handlers handlers) : handlers_(std::move(handlers)), cancellable_(g_cancellable_new()) {}

// The release timer's callback holds a plain pointer to this object, so release() must remove the
// timer before the object goes.
SleepWatch::~SleepWatch() {
    g_cancellable_cancel(cancellable_.get());
    release();
}

void SleepWatch::start() {
    if (started_) return;
    started_ = true;
    system_.reset(bus(G_BUS_TYPE_SYSTEM, cancellable_.get()));
    if (system_)
        prepareForSleep_ = dbus::Subscription(system_.get(), logindName, managerInterface, "PrepareForSleep", logindPath,
                                              [this](const char*, const char*, GVariant* parameters) {
                                                  gboolean sleeping = FALSE;
                                                  g_variant_get(parameters, "(b)", &sleeping);
                                                  if (sleeping) {
                                                      // Runs before the timer is set: a handler that calls
                                                      // noted() at once leaves inhibitor_ at -1, and no
                                                      // timer starts.
                                                      handlers_.sleep(g_get_real_time());
                                                      if (inhibitor_ >= 0 && !releaseTimer_)
                                                          releaseTimer_ = g_timeout_add_seconds(releaseAfterSeconds, [](gpointer self) noexcept -> gboolean {
                                                              auto* watch = static_cast<SleepWatch*>(self);
                                                              // Cleared before noted(), so that release() does not
                                                              // remove a source that ends through its own return
                                                              // value.
                                                              watch->releaseTimer_ = 0;
                                                              watch->noted();
                                                              return G_SOURCE_REMOVE;
                                                          }, this);
                                                  } else {
                                                      handlers_.wake();
                                                      if (running_) takeInhibitor();
                                                  }
                                              });
    GObjectPtr<GDBusConnection> session(bus(G_BUS_TYPE_SESSION, cancellable_.get()));
    if (!session) return;
    auto onActiveChanged = [this](const char*, const char*, GVariant* parameters) {
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        if (active) handlers_.lock(g_get_real_time());
        else handlers_.unlock();
    };
    gnomeLock_ = dbus::Subscription(session.get(), nullptr, "org.gnome.ScreenSaver", "ActiveChanged", nullptr, onActiveChanged);
    freedesktopLock_ = dbus::Subscription(session.get(), nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, onActiveChanged);
    if (running_) takeInhibitor();
}

void SleepWatch::setTimersRunning(bool running) {
    running_ = running;
    if (!started_) return;
    if (running) takeInhibitor();
    else release();
}

void SleepWatch::takeInhibitor() {
    // While a request is pending inhibitor_ is still -1. Without taking_ a second request could go
    // out, and its descriptor would overwrite the first, which would then stay open and go on
    // delaying sleep.
    if (!system_ || inhibitor_ >= 0 || taking_) return;
    taking_ = true;
    dbus::call(system_.get(), logindName, logindPath, managerInterface, "Inhibit", g_variant_new("(ssss)", "sleep", "Zandrel", "Noting when time away begins", "delay"),
               G_VARIANT_TYPE("(h)"), cancellable_.get(), [this](dbus::VariantPtr answer, GUnixFDList* fds) {
                   taking_ = false;
                   if (!answer || !fds) return g_message("no sleep inhibitor: logind did not give one");
                   gint32 index = -1;
                   g_variant_get(answer.get(), "(h)", &index);
                   // This is a duplicate that the object owns and must close; logind ends the
                   // delay once every copy is closed.
                   int fd = g_unix_fd_list_get(fds, index, nullptr);
                   if (fd < 0) return;
                   // The timers stopped while logind answered.
                   if (!running_) return void(close(fd));
                   inhibitor_ = fd;
               });
}

void SleepWatch::noted() noexcept {
    release();
}

// May be called repeatedly: 0 marks no timer and -1 no descriptor, since 0 is itself a valid
// descriptor.
void SleepWatch::release() noexcept {
    if (releaseTimer_) g_source_remove(releaseTimer_);
    releaseTimer_ = 0;
    if (inhibitor_ >= 0) close(inhibitor_);
    inhibitor_ = -1;
}

}  // namespace zandrel
