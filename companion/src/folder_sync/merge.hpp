#pragma once
// What every device's operations say about each record, kept in the companion's SQLite file, and
// the records it makes of that in the store. The rules, the same on every device whatever order
// the operations come in, so that all devices end alike:
//   - a field holds the value of the operation with the latest clock (last writer wins);
//   - a member of a set (tags, dependencies) is in it when its latest add is later than its latest
//     remove, member by member;
//   - a deletion is final: the record stays deleted whatever edits of it come, earlier or later
//     (a record made again gets a new global id);
//   - a record shows once its creation has arrived; edits that come first wait for it;
//   - a reference to a deleted record is dropped, and a session of a deleted task is deleted.
// Applying an operation a second time changes nothing.

#include "api.hpp"
#include "folder_sync/operations.hpp"
#include "sql_statement.hpp"
#include "store.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace companion::folder_sync {

class MergeState {
public:
    explicit MergeState(Store& store);

    // Applies one operation, from this device or another; true when it changed what is kept.
    bool apply(const Op& op);
    bool created(const std::string& table, const std::string& id);
    bool deleted(const std::string& table, const std::string& id);
    // The record as the operations make it, in global form (references as global ids, sets as
    // lists in the order their members were added); nothing before its creation.
    std::optional<Json> record(const std::string& table, const std::string& id);
    // The records whose fields or sets name `id` (global ids are unique across tables).
    std::vector<std::pair<std::string, std::string>> referring(const std::string& id);
    // The global ids of the table's records that were created and not deleted.
    std::vector<std::string> liveIds(const std::string& table);

    // The kept state row by row, stamps and all, and its merging, row by row: true when it changed
    // what is kept. A row merges as the operations that made it would.
    // {"records": [[table, id, created, deletion stamp]], "fields": [[table, id, field, value, stamp]],
    //  "members": [[table, id, field, member, present, stamp]]}
    Json rows();
    bool mergeRecord(const std::string& table, const std::string& id, bool created, const std::string& deletion);
    bool mergeField(const std::string& table, const std::string& id, const std::string& field, const std::string& valueText, const std::string& stamp);
    bool mergeMember(const std::string& table, const std::string& id, const std::string& field, const std::string& memberText, bool present,
                     const std::string& stamp);

    // Makes the store's record (or setting) agree with what is kept, without telling the store's
    // observer; the events that announce the change, none when nothing changed.
    std::vector<Event> materialize(const std::string& table, const std::string& id);

private:
    // Prepared once: a snapshot or a long log merges hundreds of thousands of rows.
    Statement& prepared(std::optional<Statement>& slot, const char* sql);
    Store& store_;
    std::optional<Statement> mergeField_, mergeMember_, mergeRecord_;
};

// The record of `kind` in global form (its references as global ids), without its local id.
Json globalForm(Store& store, const TableRule& table, const Json& record);

}  // namespace companion::folder_sync
