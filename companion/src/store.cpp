/*
 * Keeps records as JSON text in one SQLite file, keyed by kind and id, with side tables for
 * settings, highest ids, deleted ids, queued events and remembered answers. Queries look inside
 * the JSON with SQLite's own functions, while storing and removing records also maintain the id
 * tables and tell the observer, if there is one. No method opens a transaction itself, so a change
 * made of several statements is atomic only when its caller has opened one. Queued events are
 * gathered only after followQueue has set the starting point.
 */
#include "store.hpp"

#include "sql_statement.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

namespace companion {

namespace {

// These names are stored in the kind columns, and several queries spell out 'session' themselves,
// so renaming one would lose sight of the rows already written.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Task: return "task";
    case Kind::Project: return "project";
    case Kind::Session: return "session";
    case Kind::Activity: return "activity";
    }
    return "";
}

std::vector<Json> rows(Statement& statement) {
    std::vector<Json> records;
    while (statement.step()) records.push_back(Json::parse(statement.text(0)));
    return records;
}

}  // namespace

Store::Store(const std::string& path) {
    if (path != ":memory:") {
        auto directory = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent, which create_directories must not be given.
        if (!directory.empty()) std::filesystem::create_directories(directory);
    }
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close, which does nothing when given null.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Two processes may write this file (the HTTP server and an MCP server on standard input).
    sqlite3_busy_timeout(db_, 5000);
    // The busy timeout is already set at this point, so the statements from here on can wait for
    // another process's lock. In WAL mode readers can go on while one connection writes.
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE IF NOT EXISTS records (kind TEXT NOT NULL, id INTEGER NOT NULL, body TEXT NOT NULL, PRIMARY KEY (kind, id))");
    exec("CREATE TABLE IF NOT EXISTS highest_ids (kind TEXT PRIMARY KEY, id INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS deleted_ids (kind TEXT NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (kind, id))");
    // AUTOINCREMENT keeps a sequence from being used again after its row is deleted. Without it,
    // an emptied table would start from 1 again, and a follower that had already reached 50 would
    // pass over the new events.
    exec("CREATE TABLE IF NOT EXISTS queued_events (sequence INTEGER PRIMARY KEY AUTOINCREMENT, queued_at INTEGER NOT NULL DEFAULT (unixepoch()), "
         "name TEXT NOT NULL, payload TEXT NOT NULL)");
    // Old events are found without reading their payloads, which may be large.
    exec("CREATE INDEX IF NOT EXISTS queued_events_by_time ON queued_events (queued_at)");
    exec("CREATE TABLE IF NOT EXISTS idempotency_keys (key TEXT PRIMARY KEY, answer TEXT NOT NULL)");
}

Store::~Store() {
    sqlite3_close(db_);
}

void Store::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is SQLite's allocation: it is copied, then freed, before fail throws.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        fail(db_, message);
    }
}

std::optional<Json> Store::get(Kind kind, long long id) {
    Statement statement(db_, "SELECT body FROM records WHERE kind = ?1 AND id = ?2");
    statement.bind(1, kindName(kind)).bind(2, id);
    if (!statement.step()) return std::nullopt;
    return Json::parse(statement.text(0));
}

std::vector<Json> Store::all(Kind kind) {
    Statement statement(db_, "SELECT body FROM records WHERE kind = ?1 ORDER BY id");
    statement.bind(1, kindName(kind));
    return rows(statement);
}

void Store::eachAfter(Kind kind, long long afterId, const std::function<bool(Json)>& each) {
    Statement statement(db_, "SELECT body FROM records WHERE kind = ?1 AND id > ?2 ORDER BY id");
    statement.bind(1, kindName(kind)).bind(2, afterId);
    // Rows are parsed one at a time, so stopping early spares the rest. The query is still open
    // while `each` runs. A caller can resume later by passing the last id it handled.
    while (statement.step())
        if (!each(Json::parse(statement.text(0)))) return;
}

std::unordered_map<long long, std::string> Store::fieldOfAll(Kind kind, const char* path) {
    // A record without this path gets an empty text, as SQL NULL is read as "", and numbers arrive
    // as text.
    Statement statement(db_, "SELECT id, json_extract(body, ?2) FROM records WHERE kind = ?1");
    statement.bind(1, kindName(kind)).bind(2, std::string(path));
    std::unordered_map<long long, std::string> values;
    while (statement.step()) values.emplace(statement.number(0), statement.text(1));
    return values;
}

std::vector<Json> Store::naming(Kind kind, const char* path, long long id) {
    // json_each gives a single value as one row, a list as a row per member.
    Statement statement(db_,
                        "SELECT body FROM records WHERE kind = ?1 AND EXISTS (SELECT 1 FROM json_each(body, ?2) WHERE value = ?3) ORDER BY id");
    // For id 7, both a field holding 7 and a list such as [3, 7] match. EXISTS returns the record
    // once even if the list names the id twice, and a missing path matches nothing.
    statement.bind(1, kindName(kind)).bind(2, std::string(path)).bind(3, id);
    return rows(statement);
}

std::optional<Json> Store::openSessionOf(long long taskId) {
    // json_extract gives SQL NULL both for a JSON null and for an absent field, so either counts
    // as open. If several are open, the lowest id is taken.
    Statement statement(db_,
                        "SELECT body FROM records WHERE kind = 'session' AND json_extract(body, '$.task_id') = ?1 "
                        "AND json_extract(body, '$.end') IS NULL ORDER BY id LIMIT 1");
    statement.bind(1, taskId);
    if (!statement.step()) return std::nullopt;
    return Json::parse(statement.text(0));
}

std::vector<Json> Store::openSessions() {
    Statement statement(db_, "SELECT body FROM records WHERE kind = 'session' AND json_extract(body, '$.end') IS NULL ORDER BY id");
    return rows(statement);
}

std::vector<Json> Store::sessionsOf(long long taskId) {
    Statement statement(db_, "SELECT body FROM records WHERE kind = 'session' AND json_extract(body, '$.task_id') = ?1 ORDER BY id");
    statement.bind(1, taskId);
    return rows(statement);
}

void Store::put(Kind kind, const Json& record) {
    long long id = record.at("id").get<long long>();
    Statement(db_, "INSERT OR REPLACE INTO records (kind, id, body) VALUES (?1, ?2, ?3)").bind(1, kindName(kind)).bind(2, id).bind(3, record.dump()).step();
    Statement(db_, "DELETE FROM deleted_ids WHERE kind = ?1 AND id = ?2").bind(1, kindName(kind)).bind(2, id).step();
    // sqlite3_changes reports the latest insert, update or delete, so it must be read before the
    // next statement. It is above zero here only if the id was marked as deleted, which means the
    // record has come back.
    const bool madeAgain = sqlite3_changes(db_) > 0;
    // max keeps the mark from falling: with 9 as the highest id, storing record 4 leaves it at 9.
    Statement(db_, "INSERT INTO highest_ids (kind, id) VALUES (?1, ?2) ON CONFLICT (kind) DO UPDATE SET id = max(id, excluded.id)")
        .bind(1, kindName(kind))
        .bind(2, id)
        .step();
    if (observer_) observer_->stored(kind, record, madeAgain);
}

// Reserves the id as well as computing it: with 9 as the highest, it returns 10 and records 10, so
// the next call gives 11 even if no record is stored under 10.
long long Store::takeId(Kind kind) {
    long long id = nextId(kind);
    Statement(db_, "INSERT INTO highest_ids (kind, id) VALUES (?1, ?2) ON CONFLICT (kind) DO UPDATE SET id = max(id, excluded.id)")
        .bind(1, kindName(kind))
        .bind(2, id)
        .step();
    return id;
}

bool Store::remove(Kind kind, long long id) {
    // The mark is copied from the record's own row, so this must run before the delete. An id that
    // has no record leaves no mark.
    Statement(db_, "INSERT OR IGNORE INTO deleted_ids (kind, id) SELECT kind, id FROM records WHERE kind = ?1 AND id = ?2")
        .bind(1, kindName(kind))
        .bind(2, id)
        .step();
    Statement(db_, "DELETE FROM records WHERE kind = ?1 AND id = ?2").bind(1, kindName(kind)).bind(2, id).step();
    bool removed = sqlite3_changes(db_) > 0;
    if (removed && observer_) observer_->removed(kind, id);
    return removed;
}

// Has to run before the rows are deleted, since it reads their ids from the table. `where` becomes
// part of the SQL as it stands, so it must be fixed text with its values bound by `bindWhere`, and
// it must select rows of `kind` alone, because the observer is told that kind for each id.
void Store::tellRemoved(Kind kind, const char* where, const std::function<void(Statement&)>& bindWhere) {
    if (!observer_) return;
    Statement statement(db_, (std::string("SELECT id FROM records WHERE ") + where).c_str());
    bindWhere(statement);
    while (statement.step()) observer_->removed(kind, statement.number(0));
}

std::size_t Store::removeSessionsOf(long long taskId) {
    const char* where = "kind = 'session' AND json_extract(body, '$.task_id') = ?1";
    tellRemoved(Kind::Session, where, [&](Statement& s) { s.bind(1, taskId); });
    Statement(db_, (std::string("INSERT OR IGNORE INTO deleted_ids (kind, id) SELECT kind, id FROM records WHERE ") + where).c_str()).bind(1, taskId).step();
    Statement(db_, (std::string("DELETE FROM records WHERE ") + where).c_str()).bind(1, taskId).step();
    // Counts the sessions deleted by the statement just above; another change in between would
    // replace the number.
    return static_cast<std::size_t>(sqlite3_changes(db_));
}

// The observer hears of these ids while their rows still exist, unlike in remove, which tells it
// after the delete. highest_ids is left alone, so numbering goes on where it was.
void Store::clear(Kind kind) {
    tellRemoved(kind, "kind = ?1", [&](Statement& s) { s.bind(1, kindName(kind)); });
    Statement(db_, "INSERT OR IGNORE INTO deleted_ids (kind, id) SELECT kind, id FROM records WHERE kind = ?1").bind(1, kindName(kind)).step();
    Statement(db_, "DELETE FROM records WHERE kind = ?1").bind(1, kindName(kind)).step();
}

std::vector<long long> Store::deletedIds(Kind kind) {
    Statement statement(db_, "SELECT id FROM deleted_ids WHERE kind = ?1 ORDER BY id");
    statement.bind(1, kindName(kind));
    std::vector<long long> ids;
    while (statement.step()) ids.push_back(statement.number(0));
    return ids;
}

// Only looks, so two calls in a row give the same id; takeId is the one that reserves. Deleting
// records does not lower the result, and a kind with no entry starts at 1.
long long Store::nextId(Kind kind) {
    Statement statement(db_, "SELECT id FROM highest_ids WHERE kind = ?1");
    statement.bind(1, kindName(kind));
    return statement.step() ? statement.number(0) + 1 : 1;
}

void Store::saveSetting(const std::string& key, const Json& value) {
    Statement(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value.dump()).step();
    if (observer_) observer_->settingSaved(key, value);
}

// A setting saved as JSON null comes back as a null value, which differs from the empty result for
// a key that was never saved.
std::optional<Json> Store::setting(const std::string& key) {
    Statement statement(db_, "SELECT value FROM settings WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step()) return std::nullopt;
    return Json::parse(statement.text(0));
}

void Store::queueEvent(const std::string& name, const Json& payload) {
    // An HTTP server that was not running then has nothing to announce them to: its window reads
    // the whole store when it starts. Ten minutes covers one that is merely slow to look.
    Statement(db_, "DELETE FROM queued_events WHERE queued_at < unixepoch() - 600").step();
    // Bytes that are not valid UTF-8 are replaced in the payload, where a plain dump, as used for
    // records, would throw.
    Statement(db_, "INSERT INTO queued_events (name, payload) VALUES (?1, ?2)")
        .bind(1, name)
        .bind(2, payload.dump(-1, ' ', false, Json::error_handler_t::replace))
        .step();
}

std::vector<Store::Queued> Store::queuedAfter(long long sequence) {
    Statement statement(db_, "SELECT sequence, name, payload FROM queued_events WHERE sequence > ?1 ORDER BY sequence");
    statement.bind(1, sequence);
    std::vector<Queued> events;
    while (statement.step()) events.push_back({statement.number(0), statement.text(1), Json::parse(statement.text(2))});
    return events;
}

long long Store::lastQueued() {
    // max over an empty table is NULL, which coalesce turns into 0, so there is one row to read in
    // either case.
    Statement statement(db_, "SELECT coalesce(max(sequence), 0) FROM queued_events");
    statement.step();
    return statement.number(0);
}

void Store::followQueue() {
    following_ = true;
    // Events already queued are skipped: only later sequences will be collected.
    queuedTaken_ = lastQueued();
    // Called for its side effect: it notes the current data version, against which the next
    // takeQueued compares.
    changedElsewhere();
}

void Store::collectQueued() {
    if (!following_) return;
    for (auto& queued : queuedAfter(queuedTaken_)) {
        // The mark moves with each event, so a later call starts after the last one taken and none
        // is collected twice.
        queuedTaken_ = queued.sequence;
        collected_.push_back(std::move(queued));
    }
}

std::vector<Store::Queued> Store::takeCollected() {
    return std::exchange(collected_, {});
}

std::vector<Store::Queued> Store::takeQueued() {
    // The version check spares a read of the queue when no other connection has committed. Events
    // collected earlier are handed over even then.
    if (following_ && changedElsewhere()) collectQueued();
    return takeCollected();
}

// SQLite's data_version changes on a connection when another one commits, not for its own commits.
// Each call also replaces the noted version, so a change is reported once: whoever gets true must
// act on it, as the next call answers false.
bool Store::changedElsewhere() {
    Statement statement(db_, "PRAGMA data_version");
    statement.step();
    long long version = statement.number(0);
    bool changed = version != dataVersion_;
    dataVersion_ = version;
    return changed;
}

std::optional<Json> Store::remembered(const std::string& key) {
    Statement statement(db_, "SELECT answer FROM idempotency_keys WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step()) return std::nullopt;
    return Json::parse(statement.text(0));
}

// A second answer under the same key replaces the first. Answers are kept in the database, so with
// a file they outlast the process until forgetRemembered deletes them all.
void Store::remember(const std::string& key, const Json& answer) {
    Statement(db_, "INSERT OR REPLACE INTO idempotency_keys (key, answer) VALUES (?1, ?2)").bind(1, key).bind(2, answer.dump()).step();
}

void Store::forgetRemembered() {
    exec("DELETE FROM idempotency_keys");
}

}  // namespace companion
