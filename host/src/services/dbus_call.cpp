/*
 * Carries D-Bus replies and signals from GLib's C callbacks to std::function handlers. Each
 * callback finds its handler in a heap record passed as user data: `answered` frees a Pending
 * after its one reply, while the bus frees a Bound. Whether the owner still wants the result is
 * checked at delivery, through the cancellable for calls and the weak pointer for signals.
 * Exceptions from handlers are logged and go no further.
 */
#include "services/dbus_call.hpp"

#include <gio/gunixfdlist.h>

#include <utility>

namespace zandrel::dbus {

namespace {

struct Pending {
    Reply done;
    // A reference of its own, so the check in `answered` works even when the caller has dropped
    // the cancellable.
    GObjectPtr<GCancellable> cancellable;
};

void answered(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    VariantPtr answer(g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error));
    GObjectPtr<GUnixFDList> ownedFds(fds);
    GErrorPtr failure(error);
    // Without this check a cancelled call would reach `done` as a null answer, just like a failed
    // one. The results are already owned above, so returning here frees them.
    if (pending->cancellable && g_cancellable_is_cancelled(pending->cancellable.get())) return;
    try {
        // The descriptor list is only lent: it is released when this function returns, so `done`
        // must take a reference or duplicate what it keeps.
        pending->done(std::move(answer), fds);
    } catch (const std::exception& e) {
        g_warning("a D-Bus answer could not be handled: %s", e.what());
    } catch (...) {
        g_warning("a D-Bus answer could not be handled");
    }
}

// The handler, and whether its subscription still stands.
struct Bound {
    Subscription::Handler handler;
    std::weak_ptr<void> alive;
};

void onSignal(GDBusConnection*, const char*, const char* path, const char*, const char* member, GVariant* parameters, gpointer data) noexcept {
    auto* bound = static_cast<Bound*>(data);
    if (bound->alive.expired()) return;
    try {
        bound->handler(path, member, parameters);
    } catch (const std::exception& e) {
        g_warning("a D-Bus signal could not be handled: %s", e.what());
    } catch (...) {
        g_warning("a D-Bus signal could not be handled");
    }
}

}  // namespace

// With NO_AUTO_START a service that is not running is not launched; the call fails and `done` gets
// a null answer.
void call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method, GVariant* parameters,
          const GVariantType* replyType, GCancellable* cancellable, Reply done) {
    auto* pending = new Pending{std::move(done), GObjectPtr<GCancellable>(cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr)};
    // Calls wait at most 5 s: a service that hangs must not hold up what follows.
    g_dbus_connection_call_with_unix_fd_list(bus, name, path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                                             nullptr, cancellable, answered, pending);
}

Subscription::Subscription(GDBusConnection* bus, const char* sender, const char* interface, const char* member, const char* path, Handler handler)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), alive_(std::make_shared<int>(0)) {
    // The bus owns the handler: a signal already queued may still reach it after the subscription
    // ends (it then does nothing), and the bus frees it once none can.
    id_ = g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal,
                                             new Bound{std::move(handler), alive_}, [](gpointer data) { delete static_cast<Bound*>(data); });
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this == &other) return *this;
    reset();
    bus_ = std::move(other.bus_);
    // The zero left behind keeps the moved-from object's destructor from ending the subscription
    // that now belongs here.
    id_ = std::exchange(other.id_, 0);
    alive_ = std::move(other.alive_);
    return *this;
}

// Unsubscribing needs the connection, so bus_ is released after it. Dropping alive_ silences
// signals already queued. A second call finds nothing left to end.
void Subscription::reset() noexcept {
    if (bus_ && id_) g_dbus_connection_signal_unsubscribe(bus_.get(), id_);
    id_ = 0;
    bus_.reset();
    alive_.reset();
}

}  // namespace zandrel::dbus
