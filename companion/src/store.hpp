#pragma once
// The server's data in one SQLite file: records of four kinds stored as JSON under their ids,
// the settings, the ids of removed records, and for each kind the highest id ever seen, so that a new record never takes the
// id of one that existed before. Every statement binds its values; none is built from input.

#include "records.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace companion {


class Store {
public:
    // ":memory:" keeps nothing; any other path is created with its directory when missing.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::optional<Json> get(Kind kind, long long id);
    std::vector<Json> all(Kind kind);
    // The sessions of a task, in id order.
    std::vector<Json> sessionsOf(long long taskId);
    // Stores the record under its "id" (replacing one of that id).
    void put(Kind kind, const Json& record);
    bool remove(Kind kind, long long id);
    void removeSessionsOf(long long taskId);
    void clear(Kind kind);
    // The ids of records that were removed and not stored again, in order: a window that still
    // holds one of them knows it was deleted here, not that it never arrived.
    std::vector<long long> deletedIds(Kind kind);
    // Above every id of the kind seen so far, deleted ones included.
    long long nextId(Kind kind);
    void saveSetting(const std::string& key, const Json& value);
    std::optional<Json> setting(const std::string& key);

    // Runs `work` in one transaction: all of it is stored, or none when it throws.
    template <typename Work>
    auto transaction(Work work) {
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                exec("COMMIT");
            } else {
                auto result = work();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }

private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
};

}  // namespace companion
