#pragma once
// The server's data in one SQLite file: records of four kinds stored as JSON under their ids,
// the settings, the ids of removed records, and for each kind the highest id ever seen, so that a new record never takes the
// id of one that existed before. Every statement binds its values; none is built from input.

#include "records.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

struct sqlite3;

namespace companion {

class Statement;

// Another connection (the other process) held the write lock for longer than the store waits for it.
struct Busy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Told of every change of a record or setting, inside the transaction that makes it, so that what
// it keeps of the change commits or rolls back with it.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    // `madeAgain`: stored under the id of a record removed before, which other records may still name.
    virtual void stored(Kind kind, const Json& record, bool madeAgain) = 0;
    virtual void removed(Kind kind, long long id) = 0;
    virtual void settingSaved(const std::string& key, const Json& value) = 0;
};

class Store {
public:
    // ":memory:" keeps nothing; any other path is created with its directory when missing.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::optional<Json> get(Kind kind, long long id);
    std::vector<Json> all(Kind kind);
    // Each record of the kind above `afterId`, in id order, while `each` answers true.
    void eachAfter(Kind kind, long long afterId, const std::function<bool(Json)>& each);
    // One field (a JSON path such as "$.status") of every record of the kind, as text, by id.
    std::unordered_map<long long, std::string> fieldOfAll(Kind kind, const char* path);
    // The records of the kind whose field (a JSON path such as "$.dependencies") is `id` or a list
    // holding it, in id order.
    std::vector<Json> naming(Kind kind, const char* path, long long id);
    // Sessions without an end, in id order.
    std::vector<Json> openSessions();
    // The sessions of a task, in id order.
    std::vector<Json> sessionsOf(long long taskId);
    // The first of a task's sessions without an end.
    std::optional<Json> openSessionOf(long long taskId);
    // Stores the record under its "id" (replacing one of that id).
    void put(Kind kind, const Json& record);
    bool remove(Kind kind, long long id);
    // How many there were.
    std::size_t removeSessionsOf(long long taskId);
    void clear(Kind kind);
    // The ids of records that were removed and not stored again, in order: a window that still
    // holds one of them knows it was deleted here, not that it never arrived.
    std::vector<long long> deletedIds(Kind kind);
    // Above every id of the kind seen so far, deleted ones included.
    long long nextId(Kind kind);
    // Gives out the next id of the kind without storing a record under it (a record that will arrive later).
    long long takeId(Kind kind);
    void saveSetting(const std::string& key, const Json& value);
    std::optional<Json> setting(const std::string& key);

    // Changes made by another process on this file (the MCP server on standard input) leave their
    // events here, in the same transaction; the HTTP server announces them to its streams.
    struct Queued {
        long long sequence;
        std::string name;
        Json payload;
    };
    void queueEvent(const std::string& name, const Json& payload);
    std::vector<Queued> queuedAfter(long long sequence);
    long long lastQueued();
    // For the HTTP server, which announces the events others queue in commit order with its own
    // changes: from now on, each write transaction takes, while it holds the lock, those committed
    // before it.
    void followQueue();
    // The queued events that write transactions took: all committed before this connection's last
    // write, to be announced before its own.
    std::vector<Queued> takeCollected();
    // Those, and the ones another process has committed since the last look.
    std::vector<Queued> takeQueued();

    // The answer kept for an idempotency key, and keeping one.
    std::optional<Json> remembered(const std::string& key);
    void remember(const std::string& key, const Json& answer);
    // Forgets every kept answer (when all data is cleared).
    void forgetRemembered();

    // Runs `work` in one transaction: all of it is stored, or none when it throws. `readOnly` work
    // sees one state of the file without holding up writers (of this process or another).
    template <typename Work>
    auto transaction(Work work, bool readOnly = false) {
        exec(readOnly ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                if (!readOnly) collectQueued();
                exec("COMMIT");
            } else {
                auto result = work();
                if (!readOnly) collectQueued();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }

    // One observer at most; null stops telling.
    void observe(ChangeObserver* observer) { observer_ = observer; }
    ChangeObserver* observer() const { return observer_; }
    // For modules that keep tables of their own in this file, inside this store's transactions.
    sqlite3* handle() { return db_; }
    void exec(const char* sql);

private:
    // Tells the observer of each record `where` finds, before they go.
    void tellRemoved(Kind kind, const char* where, const std::function<void(Statement&)>& bindWhere);
    void collectQueued();
    // Whether another connection has committed since the last call (PRAGMA data_version).
    bool changedElsewhere();
    sqlite3* db_ = nullptr;
    long long dataVersion_ = -1;
    bool following_ = false;
    long long queuedTaken_ = 0;
    std::vector<Queued> collected_;
    ChangeObserver* observer_ = nullptr;
};

}  // namespace companion
