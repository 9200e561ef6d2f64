#pragma once
// One prepared SQLite statement with bound values, for the store and the modules that keep tables
// of their own in its file. A failed call throws; a lock held too long throws Busy.

#include "store.hpp"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace companion {

// What a failed call says, as the exception its caller can tell apart: a lock held too long is
// worth retrying, anything else is not.
[[noreturn]] inline void fail(sqlite3* db, const std::string& message) {
    if ((sqlite3_errcode(db) & 0xff) == SQLITE_BUSY) throw Busy("database: " + message);
    throw std::runtime_error("database: " + message);
}

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) fail();
        statement_.reset(raw);
    }
    Statement& bind(int index, const std::string& text) {
        if (sqlite3_bind_text(statement_.get(), index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail();
        return *this;
    }
    Statement& bind(int index, long long number) {
        if (sqlite3_bind_int64(statement_.get(), index, number) != SQLITE_OK) fail();
        return *this;
    }
    // Ready to run again with new values: one statement prepared once serves many rows.
    Statement& reset() {
        sqlite3_reset(statement_.get());
        sqlite3_clear_bindings(statement_.get());
        return *this;
    }
    // True while there is a row.
    bool step() {
        int result = sqlite3_step(statement_.get());
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }
    std::string text(int column) {
        auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
        return value ? value : "";
    }
    long long number(int column) { return sqlite3_column_int64(statement_.get(), column); }
    bool isNull(int column) { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }

private:
    [[noreturn]] void fail() { companion::fail(db_, sqlite3_errmsg(db_)); }
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalize> statement_;
};

}  // namespace companion
