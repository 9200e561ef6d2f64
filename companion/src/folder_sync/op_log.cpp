/*
 * Writes one device's operation lines to numbered segment files and reads the lines of others.
 * append puts a batch at the end of the highest segment or starts the next one, and returns only
 * after the data is written; failures are thrown. For reading, logFiles lists the segments and
 * completeLines returns the lines after a byte offset, with the offset to pass next time. Both
 * sides treat a line as complete only at its newline, so a half-written tail is never taken for an
 * operation.
 */
#include "folder_sync/op_log.hpp"

#include "folder_sync/device.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace companion::folder_sync {

namespace {

namespace fs = std::filesystem;

// Takes the reason from errno, so call it before anything else can change that.
[[noreturn]] void failed(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A segment that does not end with a newline lost the end of its last line to a failed write:
// it is cut back to its last complete line.
void cutToLastLine(int fd, const fs::path& path) {
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return;
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) != 1) failed("cannot read " + path.string());
    if (last == '\n') return;
    // `keep` is the number of bytes to keep, and the byte before it is tested. For "ab\ncd", 5
    // bytes, it goes from 4 to 3, finds the newline at offset 2 and cuts to "ab\n". Without a
    // newline it reaches 0 and the segment is emptied.
    off_t keep = size - 1;
    for (; keep > 0; --keep) {
        if (::pread(fd, &last, 1, keep - 1) != 1) failed("cannot read " + path.string());
        if (last == '\n') break;
    }
    if (::ftruncate(fd, keep) != 0) failed("cannot write " + path.string());
}

}  // namespace

unsigned NumberedFiles::numberOf(const std::string& name) const {
    // The exact length leaves room for six digits only, so names with anything extra in them are
    // refused. 0 means not a numbered file, which is why numbering starts at 1.
    if (name.size() != prefix.size() + 6 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
    unsigned number = 0;
    for (char digit : std::string_view(name).substr(prefix.size(), 6)) {
        if (digit < '0' || digit > '9') return 0;
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    return number;
}

std::string NumberedFiles::name(unsigned number) const {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return std::string(prefix) + digits + std::string(suffix);
}

fs::path syncRoot(const fs::path& folder) {
    return folder / "zandrel-sync";
}

fs::path deviceDirectory(const fs::path& folder, const std::string& device) {
    return syncRoot(folder) / "devices" / device;
}

OpLogWriter::OpLogWriter(fs::path directory, std::uintmax_t segmentBytes) : directory_(std::move(directory)), segmentBytes_(segmentBytes) {}

void OpLogWriter::append(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) throw std::system_error(error, "cannot make " + directory_.string());
    unsigned open = 0;
    // Unrelated files count as 0 and so never win; 0 at the end means that there is no segment
    // yet.
    for (const auto& entry : fs::directory_iterator(directory_)) open = std::max(open, segmentFiles.numberOf(entry.path().filename().string()));
    fs::path path = directory_ / segmentFiles.name(open);
    // The size is checked before writing and a batch is never split, so a segment can exceed the
    // limit: with a limit of 100, a segment of 99 bytes still takes a batch of 50, and the next
    // batch opens a new one.
    if (open == 0 || fs::file_size(path) >= segmentBytes_) {
        writeFileWhole(directory_ / segmentFiles.name(open + 1), text);
        return;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) failed("cannot write " + path.string());
    try {
        // Has to come before the write, or the first new line would be joined to the torn one and
        // both would be unreadable.
        cutToLastLine(fd, path);
        std::size_t written = 0;
        while (written < text.size()) {
            ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            // An interrupted write is tried again, and a short one continues from where it
            // stopped.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed("cannot write " + path.string());
            written += static_cast<std::size_t>(n);
        }
        // The caller may forget the lines once append returns, so they have to be on disk by then.
        if (::fsync(fd) != 0) failed("cannot write " + path.string());
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// A missing devices directory gives an empty list. The order is that of the directory iterator,
// which is unspecified.
std::vector<LogFile> logFiles(const fs::path& folder, const std::string& ownDevice) {
    std::vector<LogFile> files;
    std::error_code error;
    fs::path devices = syncRoot(folder) / "devices";
    for (const auto& device : fs::directory_iterator(devices, error)) {
        if (!device.is_directory(error)) continue;
        const std::string id = device.path().filename().string();
        for (const auto& entry : fs::directory_iterator(device.path(), error)) {
            const std::string name = entry.path().filename().string();
            bool conflictCopy = name.find(".sync-conflict-") != std::string::npos;
            // Tests only the two ends of the name, not numberOf, because a conflict copy has extra
            // text in the middle.
            if (!name.starts_with(segmentFiles.prefix) || !name.ends_with(segmentFiles.suffix) || !entry.is_regular_file(error)) continue;
            // This device's own segments hold nothing new to it, but a conflict copy among them is
            // still read.
            if (id == ownDevice && !conflictCopy) continue;
            files.push_back({id, "devices/" + id + "/" + name, entry.path()});
        }
    }
    return files;
}

Lines completeLines(const fs::path& file, std::uintmax_t offset) {
    Lines read;
    std::ifstream in(file, std::ios::binary);
    if (!in) return read;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0) return read;
    const std::uintmax_t size = static_cast<std::uintmax_t>(end);
    // Another version of the file (shorter, or not continuing after a line there): read it all again.
    char before = '\n';
    if (offset > size) offset = 0;
    if (offset > 0) {
        in.seekg(static_cast<std::streamoff>(offset - 1));
        // A valid offset lies just after a newline, so the byte before it shows whether the offset
        // still fits this file.
        in.get(before);
        if (before != '\n') offset = 0;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    std::string text(size - offset, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Keeps only what was really read, in case the file shrank after its size was taken.
    text.resize(static_cast<std::size_t>(in.gcount()));
    read.end = offset;
    // Empty lines are skipped but still move `end`. From "a\n\nbc" at offset 0 this returns "a"
    // with end 3; "bc" is read from there once its newline has arrived.
    for (std::size_t start = 0, newline; (newline = text.find('\n', start)) != std::string::npos; start = newline + 1) {
        if (newline > start) read.lines.emplace_back(text, start, newline - start);
        read.end = offset + newline + 1;
    }
    return read;
}

}  // namespace companion::folder_sync
