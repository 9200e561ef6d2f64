#pragma once
// One running program per user: a lock on a file in the data folder, held for the program's life
// (the kernel lets it go however the program ends), and a Unix socket beside it on which the
// running program is asked to bring its window to the front. No session bus is needed, and a
// start never waits for anything: the lock is tried, not awaited.

#include "glib_glue.hpp"
#include "result.hpp"

#include <functional>
#include <memory>
#include <string>

namespace zandrel {

class InstanceLock {
public:
    // The lock of `folder` (made if missing), or nothing while another process holds it. When the
    // lock file cannot be made at all, a lock that guards nothing, and a warning.
    static std::unique_ptr<InstanceLock> tryAcquire(const std::string& folder);
    InstanceLock(int fd, std::string socketPath) : fd_(fd), socketPath_(std::move(socketPath)) {}
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Empty when no path fits a socket address.
    [[nodiscard]] const std::string& socketPath() const noexcept { return socketPath_; }

    // Answers "present" requests on the socket by calling `present`, from the main loop. Only
    // processes of the same user are answered. Without a socket path, nothing is answered.
    void listen(std::function<void()> present);

private:
    int fd_;
    std::string socketPath_;
    GObjectPtr<GSocketService> service_;
    std::function<void()> present_;
};

// Where the program of `folder` listens: in the folder when the path fits a socket address,
// otherwise in the user's runtime folder under a name made from the folder's path; an error when
// neither fits.
Result<std::string> instanceSocketPath(const std::string& folder, const std::string& runtimeFolder = g_get_user_runtime_dir());

// Asks the program holding the lock of `folder` to present its window; true once it has
// answered. Gives up after `timeoutSeconds`.
bool askRunningInstanceToPresent(const std::string& folder, unsigned timeoutSeconds = 5);

}  // namespace zandrel
