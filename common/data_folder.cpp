#include "data_folder.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace data_folder {

namespace {

constexpr mode_t privateFolder = 0700;
constexpr mode_t privateFile = 0600;
constexpr std::size_t idBytes = 16;

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Closes its descriptor when it goes.
struct Descriptor {
    int fd;
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool isId(const std::string& text) {
    return text.size() == 2 * idBytes && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

enum class Found { Id, Missing, Malformed };

// What the id file holds. Never follows a link: the file is ours, made by one of the two programs.
Found readId(const std::string& path, std::string& id, std::string& error) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd < 0) {
        if (errno == ENOENT) return Found::Missing;
        error = failure("cannot read", path);
        return Found::Malformed;
    }
    char text[2 * idBytes + 2];
    ssize_t length = read(file.fd, text, sizeof text);
    if (length < 0) {
        error = failure("cannot read", path);
        return Found::Malformed;
    }
    id.assign(text, static_cast<std::size_t>(length));
    if (!id.empty() && id.back() == '\n') id.pop_back();
    return isId(id) ? Found::Id : Found::Malformed;
}

// A new id, written whole into a private temporary file beside `path`; that file's path.
std::optional<std::string> writeNewId(const std::string& path, std::string& error) {
    unsigned char random[idBytes];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        error = failure("no random bytes for", path);
        return std::nullopt;
    }
    std::string text;
    for (unsigned char byte : random) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 15];
    }
    text += '\n';
    std::string temporary = path + ".XXXXXX";
    Descriptor file(mkostemp(temporary.data(), O_CLOEXEC));  // made 0600
    if (file.fd < 0) {
        error = failure("cannot write", temporary);
        return std::nullopt;
    }
    if (write(file.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(file.fd) != 0) {
        error = failure("cannot write", temporary);
        unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

std::string makeFolder(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        std::string prefix = folder.substr(0, end);
        if (!prefix.empty() && mkdir(prefix.c_str(), privateFolder) != 0 && errno != EEXIST) return failure("cannot make the folder", prefix);
        if (end == std::string::npos) break;
    }
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return failure("cannot reach the folder", folder);
    if (!S_ISDIR(status.st_mode)) return folder + " is not a folder";
    return {};
}

std::string secureFolder(const std::string& folder) {
    if (auto error = makeFolder(folder); !error.empty()) return error;
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return failure("cannot reach the folder", folder);
    if (status.st_uid == geteuid() && (status.st_mode & 077) != 0 && chmod(folder.c_str(), privateFolder) != 0)
        return failure("cannot make private the folder", folder);
    return {};
}

std::string secureFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? std::string() : failure("cannot reach", path);
    if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) != 0 && chmod(path.c_str(), privateFile) != 0)
        return failure("cannot make private", path);
    return {};
}

std::string companionId(const std::string& folder, std::string& error) {
    const std::string path = folder + "/" + companionIdFile;
    // Two programs starting at once each write a whole id and link it into place: a link never
    // replaces a file, so the first one stays, and both read it back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string id;
        error.clear();
        Found found = readId(path, id, error);
        if (found == Found::Id) {
            error = secureFile(path);
            return error.empty() ? id : std::string();
        }
        if (!error.empty()) return {};
        auto temporary = writeNewId(path, error);
        if (!temporary) return {};
        // A damaged file (not an id) is replaced whole.
        bool placed = found == Found::Missing ? link(temporary->c_str(), path.c_str()) == 0 || errno == EEXIST
                                              : rename(temporary->c_str(), path.c_str()) == 0;
        if (!placed) error = failure("cannot place", path);
        unlink(temporary->c_str());
        if (!placed) return {};
    }
    error = "the id in " + path + " keeps changing";
    return {};
}

}  // namespace data_folder
