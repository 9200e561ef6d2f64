/*
 * Carries this device's changes into a shared folder and the other devices' changes back into the
 * store. write moves queued operations into this device's own log and makes a snapshot once enough
 * have gone out; pull merges the others' snapshots, then the rest of their logs, and rebuilds the
 * records touched. syncNow runs both in that order, flush only the first, and neither does
 * anything to the folder before join has named one. How far each file was read and each device's
 * last change are kept in the store's own tables, so work resumes there after a restart.
 */
#include "folder_sync/engine.hpp"

#include "folder_sync/journal.hpp"
#include "folder_sync/snapshot.hpp"
#include "sql_statement.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace companion::folder_sync {

namespace {

namespace fs = std::filesystem;

// The order records are made in: those referred to before those referring to them.
constexpr std::array tableOrder{"project", "task", "session", settingTable};

// 1500 gives "1970-01-01T00:00:01.500Z": GLib formats the whole seconds and the remainder is added
// as three digits. A time GLib cannot represent gives an empty text.
std::string isoOfMs(std::int64_t ms) {
    GDateTime* time = g_date_time_new_from_unix_utc(ms / 1000);
    if (!time) return "";
    gchar* text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%S");
    char milliseconds[8];
    std::snprintf(milliseconds, sizeof milliseconds, ".%03dZ", static_cast<int>(ms % 1000));
    std::string iso = std::string(text) + milliseconds;
    g_free(text);
    g_date_time_unref(time);
    return iso;
}

Json textOrNull(const std::string& text) {
    return text.empty() ? Json() : Json(text);
}

// How far a file of the folder was read here; nothing for a file never read.
std::optional<long long> readUpTo(Store& store, const std::string& key) {
    Statement offset(store.handle(), "SELECT offset FROM sync_files WHERE key = ?1");
    offset.bind(1, key);
    // No row differs from offset 0: a snapshot already dealt with is kept with offset 0, and
    // having a row at all is what marks it as read.
    if (!offset.step()) return std::nullopt;
    return offset.number(0);
}

}  // namespace

// Several errnos share one message where the user's remedy is the same; one not listed keeps the
// system's own wording.
std::string folderError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return folderMissing;
    case EACCES:
    case EPERM:
    case EROFS: return folderNotWritable;
    case ENOSPC:
    case EDQUOT: return folderFull;
    default: return std::string("The sync folder cannot be used: ") + std::strerror(error);
    }
}

// The recorder gets a function instead of the id, so the device file need not be read until an id
// is asked for. The store is held by reference and must outlive this object.
FolderSync::FolderSync(Store& store, fs::path dataFolder, std::uintmax_t segmentBytes, std::size_t snapshotEvery)
    : store_(store),
      dataFolder_(std::move(dataFolder)),
      segmentBytes_(segmentBytes),
      snapshotEvery_(snapshotEvery),
      state_(store),
      recorder_(store, state_, [this] { return device().id; }) {
    store.exec("CREATE TABLE IF NOT EXISTS sync_files (key TEXT PRIMARY KEY, offset INTEGER NOT NULL)");
    store.exec("CREATE TABLE IF NOT EXISTS sync_devices (device TEXT PRIMARY KEY, last_change TEXT NOT NULL)");
    store.observe(&recorder_);
}

FolderSync::~FolderSync() {
    // Left in place, the recorder would be called by the store after its end. An observer set by
    // someone else since then is not touched.
    if (store_.observer() == &recorder_) store_.observe(nullptr);
}

const Device& FolderSync::device() {
    // Read once and then kept, so a change made to the file by other means is not noticed by this
    // object.
    if (!device_) device_ = loadDevice(dataFolder_);
    return *device_;
}

// The file is saved before the kept copy changes: if saving throws, the old name stays in use
// here.
void FolderSync::rename(const std::string& name) {
    Device renamed{device().id, name};
    saveDevice(dataFolder_, renamed);
    device_ = renamed;
    if (auto joined = folder()) writeDeviceName(*joined);
}

// No folder is kept as an empty text, which is also what leave stores. The true passed to
// transaction goes with the blocks that only read.
std::optional<fs::path> FolderSync::folder() {
    std::string path = store_.transaction([&] { return meta(store_, "folder"); }, true);
    if (path.empty()) return std::nullopt;
    return fs::path(path);
}

std::string FolderSync::writeDeviceName(const fs::path& folder) {
    std::error_code error;
    // Checked first because create_directories would also make the folder itself, for example at a
    // mount point with nothing mounted, and the device would then sync with nobody.
    if (!fs::is_directory(folder, error)) return folderMissing;
    fs::path directory = deviceDirectory(folder, device().id);
    fs::create_directories(directory, error);
    if (error) return folderError(error.value());
    try {
        writeFileWhole(directory / "device.json", Json{{"name", device().name}}.dump() + "\n");
    } catch (const std::system_error& e) {
        return folderError(e.code().value());
    }
    return "";
}

void FolderSync::backupStore() {
    fs::path backups = dataFolder_ / "backups";
    fs::create_directories(backups);
    GDateTime* now = g_date_time_new_now_utc();
    gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
    fs::path target = backups / (std::string("companion-before-sync-") + stamp + ".sqlite");
    g_free(stamp);
    g_date_time_unref(now);
    sqlite3* copy = nullptr;
    if (sqlite3_open(target.c_str(), &copy) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(copy);
        throw std::runtime_error("cannot make the backup " + target.string());
    }
    // SQLite's own backup copies a consistent state of the open database, including changes still
    // in its -wal file, which a plain file copy would miss.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", store_.handle(), "main");
    // -1 asks for all pages in one step, so SQLITE_DONE is the one result that means a complete
    // copy.
    int result = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (backup) sqlite3_backup_finish(backup);
    sqlite3_close(copy);
    if (result != SQLITE_DONE) throw std::runtime_error("cannot make the backup " + target.string());
}

std::string FolderSync::join(const fs::path& folder) {
    // Writing the name doubles as a trial of the folder: when it fails, join returns before any
    // setting in the store has changed.
    if (auto problem = writeDeviceName(folder); !problem.empty()) return problem;
    // leave does not clear "joined", so joining again later makes no second backup. The backup
    // comes before the transaction below, so it shows the store as it was before syncing.
    const bool first = store_.transaction([&] { return meta(store_, "joined").empty(); }, true);
    if (first) backupStore();
    store_.transaction([&] {
        setMeta(store_, "folder", fs::absolute(folder).lexically_normal().string());
        setMeta(store_, "joined", "yes");
        setMeta(store_, "error", "");
        recorder_.recordAll();
    });
    // A problem in this first sync does not make join fail: it is kept as the error that status
    // reports.
    syncNow();
    return "";
}

void FolderSync::leave() {
    // The queue and the read offsets are not touched here, and an empty folder name is enough to
    // make write, snapshot and pull return at once.
    store_.transaction([&] { setMeta(store_, "folder", ""); });
}

// An empty result also replaces an error kept from before, so a folder that works again clears its
// own message.
std::string FolderSync::flush() {
    std::string error = write();
    // Read first: this runs four times a second, and a write would take the store's lock each time.
    if (store_.transaction([&] { return meta(store_, "error"); }, true) != error) store_.transaction([&] { setMeta(store_, "error", error); });
    return error;
}

std::string FolderSync::write() {
    auto joined = folder();
    if (!joined) return "";
    std::error_code error;
    if (!fs::is_directory(*joined, error)) return folderMissing;
    OpLogWriter writer(deviceDirectory(*joined, device().id), segmentBytes_);
    while (true) {
        // The queue is taken in portions, each appended and dropped before the next is fetched,
        // until a fetch comes back empty.
        auto queued = store_.transaction([&] { return queuedLines(store_, 2000); }, true);
        if (queued.lines.empty()) break;
        try {
            writer.append(queued.lines);
        } catch (const std::system_error& e) {
            return folderError(e.code().value());
        }
        // Dropped only after the append succeeded: a stop between the two writes the same lines
        // again instead of losing them. Dropping up to queued.last keeps whatever was queued
        // during the append.
        store_.transaction([&] {
            dropQueuedUpTo(store_, queued.last);
            // A count not stored yet is an empty text, which atoll reads as 0. It is raised in the
            // same transaction as the drop, so the two cannot disagree.
            setMeta(store_, "unsnapshotted", std::to_string(std::atoll(meta(store_, "unsnapshotted").c_str()) + static_cast<long long>(queued.lines.size())));
        });
    }
    const bool due = store_.transaction([&] { return std::atoll(meta(store_, "unsnapshotted").c_str()) >= static_cast<long long>(snapshotEvery_); }, true);
    if (!due) return "";
    std::string problem = snapshot();
    // A snapshot only saves others time: one that failed is tried again after as many operations
    // more, not at every write, since making one reads the whole state.
    if (!problem.empty()) store_.transaction([&] { setMeta(store_, "unsnapshotted", "0"); });
    return problem;
}

Json FolderSync::snapshotContents(const fs::path& folder) {
    const std::string own = device().id;
    // This device's own operations are all in the kept state: its segments are covered to their
    // last complete line.
    std::map<std::string, long long> covers;
    // Measured before the rows are read. A line appended in between is then merely left out of the
    // covers; in the other order the snapshot could claim a line its rows do not hold, and readers
    // would skip it.
    for (const auto& file : logFiles(folder, "")) {
        if (file.device != own || file.key.find(".sync-conflict-") != std::string::npos) continue;
        covers[file.key] = static_cast<long long>(completeLines(file.path, 0).end);
    }
    // Rows, offsets and last changes come from one transaction: a pull finishing between separate
    // reads could put the offsets ahead of the rows.
    return store_.transaction(
        [&] {
            Json contents = state_.rows();
            Statement read(store_.handle(), "SELECT key, offset FROM sync_files");
            while (read.step()) {
                const std::string key = read.text(0);
                // Conflict copies may hold anything: a reader reads them whole.
                if (key.ends_with(".jsonl") && key.find(".sync-conflict-") == std::string::npos) covers[key] = read.number(1);
            }
            Json devices = Json::object();
            Statement changes(store_.handle(), "SELECT device, last_change FROM sync_devices");
            while (changes.step()) devices[changes.text(0)] = changes.text(1);
            contents["device"] = own;
            contents["covers"] = covers;
            contents["devices"] = devices;
            return contents;
        },
        true);
}

std::string FolderSync::snapshot() {
    auto joined = folder();
    if (!joined) return "";
    try {
        writeSnapshot(deviceDirectory(*joined, device().id), snapshotContents(*joined));
    } catch (const std::system_error& e) {
        return folderError(e.code().value());
    }
    // Reached only once the file is written. After a failure the count stays as it was, and write
    // decides when to try again.
    store_.transaction([&] { setMeta(store_, "unsnapshotted", "0"); });
    return "";
}

// Merges whole states where they are ahead of what was read here, then moves the log offsets past
// the operations they cover, so that pull reads only what follows. It has to run inside pull's
// transaction and before the logs are read; touched and newest are added to, for pull to finish.
void FolderSync::readSnapshots(const fs::path& folder, std::set<std::pair<std::string, std::string>>& touched, std::map<std::string, Stamp>& newest) {
    const std::string own = device().id;
    // An offset never goes back: with 500 stored and 300 given, 500 stays.
    auto readTo = [&](const std::string& key, long long offset) {
        Statement(store_.handle(),
                  "INSERT INTO sync_files (key, offset) VALUES (?1, ?2) ON CONFLICT DO UPDATE SET offset = max(offset, excluded.offset)")
            .bind(1, key)
            .bind(2, offset)
            .step();
    };
    const std::string ownLogs = "devices/" + own + "/";
    for (const auto& file : newestSnapshots(folder, own)) {
        if (readUpTo(store_, file.key)) continue;
        auto snapshot = readSnapshot(file.path);
        // Not whole yet: read once it is.
        if (!snapshot) continue;
        readTo(file.key, 0);
        // With 400 bytes of a log read here, a cover of 650 is ahead and one of 400 is not. A log
        // never read counts as -1, so even a cover of 0 is ahead. This device's own logs are left
        // out, as it does not read them back.
        std::vector<std::pair<std::string, long long>> ahead;
        for (const auto& [key, offset] : (*snapshot)["covers"].items())
            if (offset.is_number_integer() && !key.starts_with(ownLogs) && offset.get<long long>() > readUpTo(store_, key).value_or(-1))
                ahead.emplace_back(key, offset.get<long long>());
        // It holds nothing this device has not read.
        if (ahead.empty()) continue;
        Merged merged = mergeSnapshot(state_, *snapshot);
        touched.insert(merged.touched.begin(), merged.touched.end());
        // A device not yet in the map starts from a default stamp, so any real one replaces it.
        for (const auto& [device, stamp] : merged.devices)
            if (device != own) newest[device] = std::max(newest[device], stamp);
        if (!merged.newest.device.empty()) sawStamp(store_, merged.newest);
        // Only the logs that were behind are moved, to the end of what the snapshot covers.
        for (const auto& [key, offset] : ahead) readTo(key, offset);
    }
}

std::vector<Event> FolderSync::pull() {
    auto joined = folder();
    if (!joined) return {};
    const std::string own = device().id;
    struct Read {
        Op op;
        std::string device;
    };
    // Offsets, merged state and rebuilt records share one transaction. Were the offsets kept
    // alone, a failure while merging would leave operations marked as read but never applied.
    return store_.transaction([&] {
        std::set<std::pair<std::string, std::string>> touched;
        std::map<std::string, Stamp> newest;
        readSnapshots(*joined, touched, newest);
        std::vector<Read> reads;
        for (const auto& file : logFiles(*joined, own)) {
            auto from = static_cast<std::uintmax_t>(readUpTo(store_, file.key).value_or(0));
            Lines lines = completeLines(file.path, from);
            // Nothing complete was added. A last line still being written or copied waits until
            // its end arrives.
            if (lines.end == from) continue;
            // A line that does not parse is passed over, and the offset still moves beyond it, so
            // it is not tried again.
            for (const auto& line : lines.lines)
                if (auto op = parseOp(line)) reads.push_back({std::move(*op), file.device});
            Statement(store_.handle(), "INSERT OR REPLACE INTO sync_files (key, offset) VALUES (?1, ?2)")
                .bind(1, file.key)
                .bind(2, static_cast<long long>(lines.end))
                .step();
        }
        // Operations of all files are put into one clock order before any is applied. Those with
        // equal clocks, such as one line found in two files, keep the order they were read in.
        std::ranges::stable_sort(reads, {}, [](const Read& read) { return read.op.clock; });
        // After sorting, the last one has the greatest clock, so seeing it covers all the others.
        if (!reads.empty()) sawStamp(store_, reads.back().op.clock);
        for (const auto& read : reads) {
            if (state_.apply(read.op)) touched.insert({read.op.table, read.op.id});
            // A log can hold an operation stamped by another device; that one says nothing about
            // when the log's owner last made a change.
            if (read.op.clock.device == read.device) newest[read.device] = std::max(newest[read.device], read.op.clock);
        }
        // The stamps are compared as text in the query, which their fixed width allows; an older
        // one leaves the row as it is.
        for (const auto& [device, stamp] : newest)
            Statement(store_.handle(),
                      "INSERT INTO sync_devices (device, last_change) VALUES (?1, ?2) "
                      "ON CONFLICT DO UPDATE SET last_change = excluded.last_change WHERE excluded.last_change > last_change")
                .bind(1, device)
                .bind(2, stampText(stamp))
                .step();
        // Records that name a record deleted now change too.
        for (const auto& [table, id] : std::set(touched))
            if (state_.deleted(table, id))
                for (auto& referring : state_.referring(id)) touched.insert(std::move(referring));
        // touched is sorted by table name, which puts "session" before "task". Going by tableOrder
        // instead makes a task exist before the session that refers to it.
        std::vector<Event> events;
        for (const char* table : tableOrder)
            for (const auto& [changedTable, id] : touched)
                if (changedTable == table)
                    for (auto& event : state_.materialize(changedTable, id)) events.push_back(std::move(event));
        return events;
    });
}

std::vector<Event> FolderSync::syncNow() {
    std::string error = flush();
    std::vector<Event> events;
    auto joined = folder();
    std::error_code missing;
    // Checked again although flush did so, since the folder may have vanished meanwhile. Reading
    // is skipped then, and this error replaces the one from writing.
    if (joined && !fs::is_directory(*joined, missing)) error = folderMissing;
    // A folder that cannot be written (full, read-only) can still be read: the others' changes come in.
    else events = pull();
    store_.transaction([&] {
        setMeta(store_, "error", error);
        // The time of the last sync moves only when both writing and reading went well; otherwise
        // the earlier time stays beside the error.
        if (error.empty()) setMeta(store_, "last_sync", nowText());
    });
    return events;
}

Json FolderSync::status() {
    auto joined = folder();
    Json devices = Json::array();
    if (joined) {
        std::error_code error;
        std::map<std::string, std::string> changes;
        // Collected before the folder is walked, so that no transaction stays open during slow
        // file access.
        store_.transaction(
            [&] {
                Statement statement(store_.handle(), "SELECT device, last_change FROM sync_devices");
                while (statement.step()) changes[statement.text(0)] = statement.text(1);
            },
            true);
        // With an error code given, a missing or unreadable directory yields no entries instead of
        // throwing.
        for (const auto& entry : fs::directory_iterator(syncRoot(*joined) / "devices", error)) {
            const std::string id = entry.path().filename().string();
            if (id == device().id || !entry.is_directory(error)) continue;
            std::ifstream in(entry.path() / "device.json");
            // Parsing without exceptions turns a missing or broken file into a value that is no
            // object, so the device is still listed, with an empty name.
            Json named = Json::parse(in, nullptr, false);
            // A device with no change seen yet gives an empty text here, which parseStamp refuses,
            // so its lastChange is null.
            auto stamp = parseStamp(changes[id]);
            devices.push_back({{"id", id},
                               {"name", named.is_object() ? named.value("name", "") : ""},
                               {"lastChange", stamp ? Json(isoOfMs(stamp->wall)) : Json()}});
        }
    }
    auto [lastSync, error] = store_.transaction([&] { return std::pair(meta(store_, "last_sync"), meta(store_, "error")); }, true);
    return {{"folder", joined ? Json(joined->string()) : Json()},
            {"device", {{"id", device().id}, {"name", device().name}}},
            {"devices", devices},
            {"lastSync", textOrNull(lastSync)},
            {"error", textOrNull(error)}};
}

}  // namespace companion::folder_sync
