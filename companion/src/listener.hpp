#pragma once
// Accepts the connections of one listening socket, also after the process has run out of
// descriptors for a while. (libsoup's own listener stops accepting for good after one failed
// accept.)

#include <gio/gio.h>

#include <functional>

namespace companion {

class Listener {
public:
    // `accepted` gets each new connection's socket, to take a reference to if it keeps it.
    Listener(GSocket* listening, std::function<void(GSocket*)> accepted);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // How long a failed accept waits before the queue is looked at again.
    static constexpr guint retryMs = 250;

private:
    void watch();
    gboolean acceptAll() noexcept;

    GSocket* socket_;
    std::function<void(GSocket*)> accepted_;
    GSource* watch_ = nullptr;
    guint retry_ = 0;
    // Said once when accepting fails, and once when it works again.
    bool failing_ = false;
};

}  // namespace companion
