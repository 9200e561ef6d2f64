/*
 * Keeps small settings and an outgoing queue in two SQLite tables, which createJournalTables has
 * to make first. The clock is itself a setting, under "clock": nextStamp advances it for a local
 * change and sawStamp moves it on for a received one. The queue is read with queuedLines, whose
 * `last` then goes to dropQueuedUpTo.
 */
#include "folder_sync/journal.hpp"

#include "sql_statement.hpp"

namespace companion::folder_sync {

void createJournalTables(Store& store) {
    store.exec("CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // AUTOINCREMENT never hands out a number again, even after the queue was emptied, so dropping
    // up to an old number cannot take a newer line.
    store.exec("CREATE TABLE IF NOT EXISTS sync_queue (sequence INTEGER PRIMARY KEY AUTOINCREMENT, line TEXT NOT NULL)");
}

std::string meta(Store& store, const std::string& key) {
    Statement statement(store.handle(), "SELECT value FROM sync_meta WHERE key = ?1");
    statement.bind(1, key);
    // A missing key and an empty value read the same.
    return statement.step() ? statement.text(0) : "";
}

void setMeta(Store& store, const std::string& key, const std::string& value) {
    Statement(store.handle(), "INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value).step();
}

Stamp nextStamp(Store& store, const std::string& device) {
    Stamp last = parseStamp(meta(store, "clock")).value_or(Stamp{0, 0, device});
    Stamp stamp = tick(last, wallClockMs(), device);
    setMeta(store, "clock", stampText(stamp));
    return stamp;
}

void sawStamp(Store& store, const Stamp& stamp) {
    Stamp last = parseStamp(meta(store, "clock")).value_or(Stamp{});
    Stamp seen = received(last, stamp);
    if (seen != last) setMeta(store, "clock", stampText(seen));
}

void enqueue(Store& store, const std::string& line) {
    Statement(store.handle(), "INSERT INTO sync_queue (line) VALUES (?1)").bind(1, line).step();
}

// Oldest lines first. On an empty queue `last` stays 0, and dropping up to 0 removes nothing.
QueuedLines queuedLines(Store& store, std::size_t limit) {
    Statement statement(store.handle(), "SELECT sequence, line FROM sync_queue ORDER BY sequence LIMIT ?1");
    statement.bind(1, static_cast<long long>(limit));
    QueuedLines queued;
    while (statement.step()) {
        queued.last = statement.number(0);
        queued.lines.push_back(statement.text(1));
    }
    return queued;
}

void dropQueuedUpTo(Store& store, long long sequence) {
    Statement(store.handle(), "DELETE FROM sync_queue WHERE sequence <= ?1").bind(1, sequence).step();
}

}  // namespace companion::folder_sync
