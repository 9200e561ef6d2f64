/*
 * Keeps a two-way map between local and global ids, one namespace per table name. localIdFor is
 * the call that allocates: it looks the global id up first and binds a fresh local id only when
 * none is known. createGlobalIdTable has to run before the others, since they query its table
 * directly.
 */
#include "folder_sync/global_ids.hpp"

#include "sql_statement.hpp"

namespace companion::folder_sync {

void createGlobalIdTable(Store& store) {
    store.exec("CREATE TABLE IF NOT EXISTS sync_global_ids (tbl TEXT NOT NULL, local_id INTEGER NOT NULL, global_id TEXT NOT NULL, "
               "PRIMARY KEY (tbl, local_id))");
    // Makes the reverse lookup unambiguous. It also means that the INSERT OR REPLACE in
    // bindGlobalId drops a row holding the same global id under another local id, not just the row
    // of that local id.
    store.exec("CREATE UNIQUE INDEX IF NOT EXISTS sync_global_ids_by_global ON sync_global_ids (tbl, global_id)");
}

std::optional<std::string> globalIdOf(Store& store, const std::string& table, long long localId) {
    Statement statement(store.handle(), "SELECT global_id FROM sync_global_ids WHERE tbl = ?1 AND local_id = ?2");
    statement.bind(1, table).bind(2, localId);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
}

std::optional<long long> localIdOf(Store& store, const std::string& table, const std::string& globalId) {
    Statement statement(store.handle(), "SELECT local_id FROM sync_global_ids WHERE tbl = ?1 AND global_id = ?2");
    statement.bind(1, table).bind(2, globalId);
    if (!statement.step()) return std::nullopt;
    return statement.number(0);
}

long long localIdFor(Store& store, Kind kind, const std::string& table, const std::string& globalId) {
    if (auto known = localIdOf(store, table, globalId)) return *known;
    long long id = store.takeId(kind);
    bindGlobalId(store, table, id, globalId);
    return id;
}

void bindGlobalId(Store& store, const std::string& table, long long localId, const std::string& globalId) {
    Statement(store.handle(), "INSERT OR REPLACE INTO sync_global_ids (tbl, local_id, global_id) VALUES (?1, ?2, ?3)")
        .bind(1, table)
        .bind(2, localId)
        .bind(3, globalId)
        .step();
}

}  // namespace companion::folder_sync
