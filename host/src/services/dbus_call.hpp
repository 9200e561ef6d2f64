#pragma once
// Asynchronous D-Bus calls and signal subscriptions whose callbacks are plain std::function: the
// GLib callbacks behind them are noexcept, and a call cancelled by its owner calls back nothing.

#include "glib_glue.hpp"

#include <functional>
#include <memory>

namespace zandrel::dbus {

struct VariantUnref {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// The answer, or nothing when the call failed; `fds` holds the descriptors that came with it.
using Reply = std::function<void(VariantPtr answer, GUnixFDList* fds)>;

// Calls `method`; `done` runs on the main thread, unless `cancellable` was cancelled meanwhile.
void call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method, GVariant* parameters,
          const GVariantType* replyType, GCancellable* cancellable, Reply done);

// A signal subscription that ends with its owner.
class Subscription {
public:
    using Handler = std::function<void(const char* path, const char* member, GVariant* parameters)>;
    Subscription() = default;
    Subscription(GDBusConnection* bus, const char* sender, const char* interface, const char* member, const char* path, Handler handler);
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription() { reset(); }
    void reset() noexcept;

private:
    GObjectPtr<GDBusConnection> bus_;
    guint id_ = 0;
    std::shared_ptr<int> alive_;
};

}  // namespace zandrel::dbus
