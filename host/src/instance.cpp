#include "instance.hpp"

#include "identity.hpp"

#include <gio/gunixsocketaddress.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

namespace zandrel {

namespace {

constexpr std::string_view request = "present\n";
constexpr std::string_view answer = "presented\n";

GObjectPtr<GSocketAddress> socketAddress(const std::string& path) {
    return adoptGObject(g_unix_socket_address_new(path.c_str()));
}

// The lock's socket path, or an empty one when there is none that fits (said once, here).
std::string usableSocketPath(const std::string& folder) {
    auto path = instanceSocketPath(folder);
    if (path) return path.value();
    g_warning("a later start cannot reach this window: %s", path.error().message.c_str());
    return {};
}

// One connection of a later start: its request is read without blocking the window.
struct Visitor {
    GObjectPtr<GSocketConnection> connection;
    std::function<void()> present;
};

void onRequest(GObject* stream, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Visitor> visitor(static_cast<Visitor*>(data));
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
    if (!bytes) return;
    gsize size = 0;
    auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    bool asked = std::string_view(text ? text : "", size) == request;
    g_bytes_unref(bytes);
    if (!asked) return;
    visitor->present();
    auto* output = g_io_stream_get_output_stream(G_IO_STREAM(visitor->connection.get()));
    g_output_stream_write_all(output, answer.data(), answer.size(), nullptr, nullptr, nullptr);
}

gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) noexcept {
    // Only the same user's processes may ask (the folder is the user's own as well).
    GCredentials* credentials = g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
    bool sameUser = credentials && g_credentials_get_unix_user(credentials, nullptr) == getuid();
    if (credentials) g_object_unref(credentials);
    if (!sameUser) return TRUE;
    auto* visitor = new Visitor{adoptGObject(G_SOCKET_CONNECTION(g_object_ref(connection))), *static_cast<std::function<void()>*>(data)};
    auto* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    g_input_stream_read_bytes_async(input, request.size(), G_PRIORITY_DEFAULT, nullptr, onRequest, visitor);
    return TRUE;
}

}  // namespace

Result<std::string> instanceSocketPath(const std::string& folder, const std::string& runtimeFolder) {
    // A path must fit a socket address whole, with its final NUL: GLib would cut a longer one
    // short without a word, and a later start would look for the socket elsewhere.
    constexpr std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
    std::string inFolder = folder + "/instance.socket";
    if (inFolder.size() <= longest) return inFolder;
    char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
    std::string path = runtimeFolder + "/" + std::string(identity::applicationId) + "-" + std::string(digest, 16) + ".socket";
    g_free(digest);
    if (path.size() <= longest) return path;
    return Error{"the socket's path is too long (" + std::to_string(path.size()) + " bytes, at most " + std::to_string(longest) +
                 "), in the data folder as in the runtime folder: " + path};
}

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const std::string& folder) {
    g_mkdir_with_parents(folder.c_str(), 0700);
    // Not inherited by child processes: the companion server must not keep the lock.
    int fd = open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without its lock file the program still runs; only the guard against a second start is lost.
        g_warning("no lock against a second start in %s: %s", folder.c_str(), g_strerror(errno));
        return std::make_unique<InstanceLock>(-1, usableSocketPath(folder));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<InstanceLock>(fd, usableSocketPath(folder));
}

InstanceLock::~InstanceLock() {
    if (service_) {
        g_socket_service_stop(service_.get());
        unlink(socketPath_.c_str());
    }
    if (fd_ >= 0) close(fd_);
}

void InstanceLock::listen(std::function<void()> present) {
    present_ = std::move(present);
    if (socketPath_.empty()) return;
    // Whatever socket is there was left by a program that ended without removing it: this process
    // holds the lock.
    unlink(socketPath_.c_str());
    service_ = adoptGObject(g_socket_service_new());
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), socketAddress(socketPath_).get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
        g_warning("a later start cannot reach this window: %s", error->message);
        g_clear_error(&error);
        service_.reset();
        return;
    }
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(onIncoming), &present_);
    g_socket_service_start(service_.get());
}

bool askRunningInstanceToPresent(const std::string& folder, unsigned timeoutSeconds) {
    auto path = instanceSocketPath(folder);
    if (!path) {
        g_warning("the running program cannot be reached: %s", path.error().message.c_str());
        return false;
    }
    auto client = adoptGObject(g_socket_client_new());
    g_socket_client_set_timeout(client.get(), timeoutSeconds);
    auto connection = adoptGObject(
        g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(socketAddress(path.value()).get()), nullptr, nullptr));
    if (!connection) return false;
    auto* output = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
    if (!g_output_stream_write_all(output, request.data(), request.size(), nullptr, nullptr, nullptr)) return false;
    char reply[16] = {};
    gsize read = 0;
    auto* input = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
    g_input_stream_read_all(input, reply, answer.size(), &read, nullptr, nullptr);
    return std::string_view(reply, read) == answer;
}

}  // namespace zandrel
