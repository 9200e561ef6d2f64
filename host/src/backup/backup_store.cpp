/*
 * Keeps backups as gzip files in one folder, with the folder itself as the only record: a file's
 * name carries its UTC second and whether it is kept, and its modification time gives the order of
 * writing. A write compresses the JSON, picks a free second, stores the file, sets a much larger
 * predecessor aside and then thins out the rotating files. Names handed in for reading, counting
 * or removal must first pass `parseFileName`, which accepts only what `fileNameFor` produces, so
 * they cannot lead out of the folder. Failures come back as results, or as an empty list or JSON
 * null where the caller only wants to show something.
 */
#include "backup/backup_store.hpp"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zandrel::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = "zandrel-";
constexpr std::string_view keptSuffix = ".kept.json.gz";
constexpr std::string_view plainSuffix = ".json.gz";
constexpr std::int64_t backupInterval = 24 * 3600;
// The counts stand at the head of the JSON: this much of it is always enough to reach them.
constexpr std::size_t headLength = 64 * 1024;

// Gives back one reference, so an `Owned` must be built from a pointer whose reference belongs to
// it, such as a fresh object from a `_new` function.
struct GObjectDeleter {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectDeleter>;

// Takes over the error and frees it after copying its message; the caller's pointer must not be
// used afterwards.
std::string errorText(GError* error) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// Runs all of `input` through `converter`.
Result<std::string> convert(GConverter* converter, std::string_view input) {
    std::string output;
    std::vector<char> buffer(256 * 1024);
    // Each round drops the input consumed and collects the output produced, until the converter
    // says it has finished. That may take rounds with no input left, while buffered output drains.
    // Bytes after the end of a gzip stream are ignored, and a stream cut short ends as an error.
    while (true) {
        gsize read = 0;
        gsize written = 0;
        GError* error = nullptr;
        auto result = g_converter_convert(converter, input.data(), input.size(), buffer.data(), buffer.size(),
                                          G_CONVERTER_INPUT_AT_END, &read, &written, &error);
        if (result == G_CONVERTER_ERROR) return Error{errorText(error)};
        input.remove_prefix(read);
        output.append(buffer.data(), written);
        if (result == G_CONVERTER_FINISHED) return output;
    }
}

Result<std::string> compress(std::string_view text) {
    Owned<GConverter> compressor(G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1)));
    return convert(compressor.get(), text);
}

Result<std::string> decompress(std::string_view bytes) {
    Owned<GConverter> decompressor(G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP)));
    return convert(decompressor.get(), bytes);
}

// A backup opened for reading: a regular file, never a link (O_NOFOLLOW) and never a pipe or a
// device, which could hold a reader for good (O_NONBLOCK until it is known to be regular).
Result<int> openBackupFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW gives for a link, so it gets the same message as other files
        // that are not regular.
        if (errno == ELOOP) return Error{"not a regular file: " + fs::path(path).filename().string()};
        return Error{"could not open " + fs::path(path).filename().string() + ": " + g_strerror(errno)};
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that will be
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Error{"not a regular file: " + fs::path(path).filename().string()};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// TRUE hands the descriptor to the stream, which closes it when it is released; the caller must
// not close it too.
Owned<GInputStream> inputOf(int fd) {
    return Owned<GInputStream>(g_unix_input_stream_new(fd, TRUE));
}

// The first `headLength` bytes of a backup's JSON: only the start of the file is read.
Result<std::string> readHead(const std::string& path) {
    auto fd = openBackupFile(path);
    if (!fd) return fd.error();
    auto raw = inputOf(fd.value());
    Owned<GConverter> decompressor(G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP)));
    Owned<GInputStream> stream(g_converter_input_stream_new(raw.get(), decompressor.get()));
    std::string head(headLength, '\0');
    gsize read = 0;
    GError* error = nullptr;
    if (!g_input_stream_read_all(stream.get(), head.data(), head.size(), &read, nullptr, &error)) return Error{errorText(error)};
    // A backup shorter than `headLength` fills only part of the string. A longer one is cut
    // anywhere, even inside a JSON token, which `countsOf` allows for.
    head.resize(read);
    return head;
}

Result<std::string> readFile(const std::string& path) {
    auto fd = openBackupFile(path);
    if (!fd) return fd.error();
    auto stream = inputOf(fd.value());
    std::string bytes;
    std::vector<char> buffer(256 * 1024);
    while (true) {
        GError* error = nullptr;
        auto read = g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, &error);
        if (read < 0) return Error{errorText(error)};
        if (read == 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(read));
    }
}

// Last written first; for files written in the same second, the later name first.
bool writtenLater(const BackupFile& a, const BackupFile& b) {
    if (a.written != b.written) return a.written > b.written;
    if (a.time != b.time) return a.time > b.time;
    return a.name > b.name;
}

// Days and weeks counted from the epoch in UTC; weeks begin on Monday (the epoch was a Thursday).
std::int64_t dayOf(std::int64_t time) {
    // Rounds down for times before the epoch too, where plain division would round towards zero:
    // -1 gives -86400 / 86400 = -1, not 0, so it does not share a day with second 0.
    return time >= 0 ? time / 86400 : (time - 86399) / 86400;
}
std::int64_t weekOf(std::int64_t time) {
    // Adding 3 moves the week's start to Monday: Sunday, day 3, gives 6 / 7 = 0, and Monday, day
    // 4, gives 7 / 7 = 1.
    auto day = dayOf(time) + 3;
    return day >= 0 ? day / 7 : (day - 6) / 7;
}

}  // namespace

// Time 0 gives "zandrel-19700101T000000Z.json.gz". `parseFileName` compares against this result,
// so a change of format here makes it refuse the files already stored.
std::string fileNameFor(std::int64_t time, bool kept) {
    std::time_t seconds = time;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(prefix) + stamp + std::string(kept ? keptSuffix : plainSuffix);
}

std::optional<BackupFile> parseFileName(std::string_view name) {
    if (!name.starts_with(prefix)) return std::nullopt;
    // The kept suffix must be tested first, because it ends with the plain one.
    bool kept = name.ends_with(keptSuffix);
    if (!kept && !name.ends_with(plainSuffix)) return std::nullopt;
    // The prefix holds no dot and both suffixes begin with one, so they cannot overlap and the
    // subtraction cannot wrap below zero.
    auto stamp = name.substr(prefix.size(), name.size() - prefix.size() - (kept ? keptSuffix : plainSuffix).size());
    // 20261216T103842Z
    if (stamp.size() != 16 || stamp[8] != 'T' || stamp[15] != 'Z') return std::nullopt;
    // The whole field must be digits, but `from_chars` also takes a minus sign; a field such as
    // "-1" gets through here and is refused by the comparison of names below.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        auto field = stamp.substr(at, length);
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
        return value;
    };
    auto year = number(0, 4), month = number(4, 2), day = number(6, 2);
    auto hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    std::tm parts{};
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    // `timegm` reads the fields as UTC and carries over what is out of range: 20260231 becomes 3
    // March, whose name is 20260303 and so differs from the one given.
    auto time = static_cast<std::int64_t>(timegm(&parts));
    // A name is only ever the one its own time gives (no 31 February, no hour 25).
    if (fileNameFor(time, kept) != name) return std::nullopt;
    // The size is unknown from a name alone; `listBackups` fills it in, along with the time of
    // writing.
    return BackupFile{std::string(name), time, 0, kept};
}

std::vector<std::string> filesToRemove(const std::vector<BackupFile>& files, std::string_view justWritten) {
    std::vector<const BackupFile*> rotating;
    for (const auto& file : files)
        if (!file.kept) rotating.push_back(&file);
    // The file just written is the newest whatever its name says: the clock may have been set back
    // since an earlier one was named.
    std::ranges::sort(rotating, [&](auto* a, auto* b) {
        if ((a->name == justWritten) != (b->name == justWritten)) return a->name == justWritten;
        return writtenLater(*a, *b);
    });

    std::set<std::string> keep;
    std::set<std::int64_t> days;
    std::set<std::int64_t> weeks;
    // Going from the newest, the first file of each day is kept until `dailyKept` days are filled;
    // after that, the first file of each further week, up to `weeklyKept`. If these were 2 and 1,
    // files of days 10, 10, 9, 8 and 7 would keep the first of day 10, then 9, then 8 for its
    // week; the second of day 10 and day 7, in the same week as 8, would go.
    for (const auto* file : rotating) {
        auto day = dayOf(file->time);
        if (days.contains(day)) continue;
        if (days.size() < static_cast<std::size_t>(dailyKept)) {
            days.insert(day);
            keep.insert(file->name);
            continue;
        }
        auto week = weekOf(file->time);
        if (weeks.contains(week) || weeks.size() >= static_cast<std::size_t>(weeklyKept)) continue;
        weeks.insert(week);
        keep.insert(file->name);
    }
    std::vector<std::string> removed;
    // Only rotating files were gathered above, so a kept one is never named for removal.
    for (const auto* file : rotating)
        if (!keep.contains(file->name)) removed.push_back(file->name);
    return removed;
}

// Kept files do not count, nor do files named after a time still to come, which would otherwise
// put off the backup until the clock caught up. With no file left it is due; at 86399 seconds it
// is not yet, at 86400 it is.
bool dailyBackupDue(const std::vector<BackupFile>& files, std::int64_t now) {
    std::optional<std::int64_t> newest;
    for (const auto& file : files)
        if (!file.kept && file.time <= now && (!newest || file.time > *newest)) newest = file.time;
    return !newest || now - *newest >= backupInterval;
}

Result<bool> writeAtomically(const std::string& path, const std::string& contents) {
    GError* error = nullptr;
    // A temporary file beside the target, synced and renamed over it.
    if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error))
        return Error{errorText(error)};
    return true;
}

std::vector<BackupFile> listBackups(const std::string& folder) {
    std::vector<BackupFile> files;
    std::error_code error;
    // A folder that cannot be opened, such as one not made yet, gives an empty list and no error.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        auto file = parseFileName(entry.path().filename().string());
        if (!file) continue;
        struct stat status {};
        // `lstat` looks at a link itself, so a link bearing a backup's name is left out, in line
        // with `openBackupFile`.
        if (lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        file->size = static_cast<std::uintmax_t>(status.st_size);
        file->written = status.st_mtim.tv_sec;
        files.push_back(std::move(*file));
    }
    std::ranges::sort(files, writtenLater);
    return files;
}

// Must not run during a write: nothing in a name tells a temporary file in use from one left
// behind.
std::vector<std::string> removeUnfinishedWrites(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // A write's temporary file: the backup's name and a dot with six characters of its own.
        auto name = entry.path().filename().string();
        // The dot and six characters make 7: "zandrel-20261216T103842Z.json.gz.AB12cd" matches,
        // while a finished backup ends in ".gz", only 3 long.
        auto dot = name.rfind('.');
        if (dot == std::string::npos || name.size() - dot != 7 || !parseFileName(std::string_view(name).substr(0, dot))) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) { return g_ascii_isalnum(c); })) continue;
        // The link test is needed besides the other, as `is_regular_file` follows links to their
        // target.
        if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
        if (fs::remove(entry.path(), error)) removed.push_back(name);
    }
    return removed;
}

Result<bool> removeKept(const std::string& folder, std::string_view name) {
    auto file = parseFileName(name);
    if (!file || !file->kept) return Error{"not the name of a kept backup: " + std::string(name)};
    std::error_code error;
    // `remove` returns false without setting an error when the file does not exist, hence the two
    // endings of the message.
    if (!fs::remove(folder + "/" + std::string(name), error))
        return Error{"could not remove " + std::string(name) + ": " + (error ? error.message() : "there is no such backup")};
    return true;
}

Result<BackupFile> writeBackup(const std::string& folder, std::string_view json, std::int64_t now, bool kept, const Writer& writer) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return Error{"could not make the folder " + folder};
    auto compressed = compress(json);
    if (!compressed) return compressed.error();
    // Listed before the write, so that the comparison of sizes below meets the earlier backup and
    // not the new one. Kept files also block a second: with 100 and 101 taken, a backup at 100
    // becomes 102. Otherwise a rotating file later renamed as kept could replace a kept one of the
    // same second.
    auto before = listBackups(folder);
    // Two backups in one second: the later takes the next free second rather than replace the other.
    while (std::ranges::any_of(before, [&](const BackupFile& f) { return f.time == now; })) ++now;
    BackupFile written{fileNameFor(now, kept), now, compressed.value().size(), kept, now};
    const auto path = folder + "/" + written.name;
    auto stored = writer(path, compressed.value());
    // A failed write returns before anything is renamed or removed, so the earlier backups stay.
    if (!stored) return stored.error();
    // Its modification time is the clock that named it, so that "last written" follows that clock.
    const timespec times[2] = {{now, 0}, {now, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);

    std::error_code error;
    // `before` is sorted by last written, so this is the latest rotating backup.
    auto previous = std::ranges::find_if(before, [](const BackupFile& f) { return !f.kept; });
    // A new file under half the size of the last suggests lost data, so the last one is renamed as
    // kept and leaves the rotation. Against 1000 bytes, 499 sets it aside and 500 does not.
    // Doubling avoids the rounding of a halved odd size.
    if (!kept && previous != before.end() && written.size * 2 < previous->size) {
        fs::rename(folder + "/" + previous->name, folder + "/" + fileNameFor(previous->time, true), error);
        // Returning here skips the rotation, which might delete the earlier backup; the new file
        // is already stored and stays.
        if (error) return Error{"could not set the earlier backup " + previous->name + " aside: " + error.message()};
    }
    // The folder is listed again to take in the new file and the rename. A file that cannot be
    // removed does not fail the backup and is considered again after the next one.
    for (const auto& name : filesToRemove(listBackups(folder), written.name)) fs::remove(folder + "/" + name, error);
    return written;
}

Result<std::string> readBackup(const std::string& folder, std::string_view name) {
    if (!parseFileName(name)) return Error{"not the name of a backup: " + std::string(name)};
    auto bytes = readFile(folder + "/" + std::string(name));
    if (!bytes) return bytes.error();
    auto text = decompress(bytes.value());
    if (!text) return Error{"the backup " + std::string(name) + " is damaged: " + text.error().message};
    return text;
}

// JSON null stands for a refused name, an unreadable file and missing counts alike.
nlohmann::json countsOf(const std::string& folder, std::string_view name) {
    if (!parseFileName(name)) return nullptr;
    auto head = readHead(folder + "/" + std::string(name));
    if (!head) return nullptr;
    struct Found {};
    nlohmann::json counts;
    std::string key;
    try {
        [[maybe_unused]] auto whole = nlohmann::json::parse(head.value(), [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
            // Depth 1 means a member of the outermost object. Keys inside "counts" are deeper and
            // do not change `key`, so it still reads "counts" when that object ends.
            if (depth == 1 && event == nlohmann::json::parse_event_t::key) key = value.get<std::string>();
            if (depth == 1 && key == "counts" &&
                (event == nlohmann::json::parse_event_t::object_end || event == nlohmann::json::parse_event_t::value)) {
                counts = value;
                // Throwing is the way to stop: returning false would only discard the value, and
                // the parser would run on to the cut end of the head and fail. The value is copied
                // first because it belongs to the parser.
                throw Found{};
            }
            return true;
        });
    } catch (const Found&) {
        return counts.is_object() ? counts : nullptr;
    } catch (const nlohmann::json::exception&) {
    }
    return nullptr;
}

}  // namespace zandrel::backup
