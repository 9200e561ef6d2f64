/*
 * Keeps the device's identity in a small JSON file and provides the whole-file write behind it.
 * loadDevice returns the kept identity, or makes one and passes it to saveDevice, which ends in
 * writeFileWhole.
 */
#include "folder_sync/device.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace companion::folder_sync {

namespace {

[[noreturn]] void failed(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::string newGlobalId() {
    gchar* uuid = g_uuid_string_random();
    std::string id = uuid;
    g_free(uuid);
    return id;
}

void writeFileWhole(const std::filesystem::path& path, const std::string& text) {
    // In the same folder as the target, because a rename replaces a file in one step only within
    // one file system.
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) failed("cannot write " + temporary.string());
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close and unlink may overwrite errno, which failed() reads, so it is put back after
            // them.
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            errno = error;
            failed("cannot write " + temporary.string());
        }
        written += static_cast<std::size_t>(n);
    }
    // Without this, a crash soon after the rename could leave the final name on an incomplete
    // file.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        failed("cannot write " + temporary.string());
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) failed("cannot rename " + temporary.string());
}

Device loadDevice(const std::filesystem::path& dataFolder) {
    std::ifstream in(dataFolder / deviceFile);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        auto json = nlohmann::json::parse(text.str(), nullptr, false);
        // Text that is not a JSON object, or an id of another length, counts as no device: a new
        // identity replaces it.
        if (json.is_object() && json.value("id", "").size() == 32) return {json["id"], json.value("name", "")};
    }
    std::string id = newGlobalId();
    // A UUID is 36 characters with 4 dashes; the 32 left are the length checked above.
    std::erase(id, '-');
    Device device{id, g_get_host_name()};
    saveDevice(dataFolder, device);
    return device;
}

void saveDevice(const std::filesystem::path& dataFolder, const Device& device) {
    std::filesystem::create_directories(dataFolder);
    writeFileWhole(dataFolder / deviceFile, nlohmann::json{{"id", device.id}, {"name", device.name}}.dump() + "\n");
}

}  // namespace companion::folder_sync
