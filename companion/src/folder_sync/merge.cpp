/*
 * Keeps operations as rows in SQLite tables and turns those rows into store records. apply checks
 * an operation against the table rules and hands it to mergeRecord, mergeField or mergeMember,
 * whose upserts replace a row only when the new one outranks it, so arrival order does not matter.
 * materialize is a separate step for the caller: it reads the outcome through deleted and record,
 * translates global ids to local ones and writes to the store. globalForm goes the other way, from
 * a store record to its global form.
 */
#include "folder_sync/merge.hpp"

#include "folder_sync/global_ids.hpp"
#include "sql_statement.hpp"

namespace companion::folder_sync {

namespace {

bool isSet(FieldType type) {
    return type == FieldType::ReferenceSet || type == FieldType::TextSet;
}

// Only for names that have a table rule: the result of tableOf is dereferenced without a check.
Kind kindOf(const char* table) {
    return tableOf(table)->kind;
}

// Stops the observer from hearing of the changes a merge makes: they are others' operations, not new ones.
class Unobserved {
public:
    // Remembers the observer of the moment and puts that one back in the destructor, so early
    // returns and exceptions restore it too.
    explicit Unobserved(Store& store) : store_(store), observer_(store.observer()) { store_.observe(nullptr); }
    ~Unobserved() { store_.observe(observer_); }
    Unobserved(const Unobserved&) = delete;
    Unobserved& operator=(const Unobserved&) = delete;

private:
    Store& store_;
    ChangeObserver* observer_;
};

}  // namespace

MergeState::MergeState(Store& store) : store_(store) {
    // `created` and `deleted` are independent, because a deletion can arrive before the creation
    // it belongs to. An empty `deleted` means not deleted, and it sorts before any stamp text.
    store.exec("CREATE TABLE IF NOT EXISTS sync_records (tbl TEXT NOT NULL, global_id TEXT NOT NULL, created INTEGER NOT NULL DEFAULT 0, "
               "deleted TEXT NOT NULL DEFAULT '', PRIMARY KEY (tbl, global_id))");
    store.exec("CREATE TABLE IF NOT EXISTS sync_fields (tbl TEXT NOT NULL, global_id TEXT NOT NULL, field TEXT NOT NULL, value TEXT NOT NULL, "
               "clock TEXT NOT NULL, PRIMARY KEY (tbl, global_id, field))");
    // A removed member keeps its row with present = 0. Without the row, its removal stamp would be
    // lost and an older add arriving late would bring the member back.
    store.exec("CREATE TABLE IF NOT EXISTS sync_members (tbl TEXT NOT NULL, global_id TEXT NOT NULL, field TEXT NOT NULL, member TEXT NOT NULL, "
               "present INTEGER NOT NULL, clock TEXT NOT NULL, PRIMARY KEY (tbl, global_id, field, member))");
    createGlobalIdTable(store);
}

// Prepares on first use and resets on later ones. The callers bind each parameter again before
// they step.
Statement& MergeState::prepared(std::optional<Statement>& slot, const char* sql) {
    if (!slot) slot.emplace(store_.handle(), sql);
    return slot->reset();
}

// The upsert inserts an unknown field and otherwise overwrites it only for a strictly later stamp.
// Stamps are compared as text here, so stampText has to give strings that sort as the stamps do.
// An equal stamp changes nothing, which makes repeating an operation harmless.
bool MergeState::mergeField(const std::string& table, const std::string& id, const std::string& field, const std::string& valueText,
                            const std::string& stamp) {
    prepared(mergeField_,
              "INSERT INTO sync_fields (tbl, global_id, field, value, clock) VALUES (?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT (tbl, global_id, field) DO UPDATE SET value = excluded.value, clock = excluded.clock WHERE excluded.clock > clock")
        .bind(1, table)
        .bind(2, id)
        .bind(3, field)
        .bind(4, valueText)
        .bind(5, stamp)
        .step();
    // An upsert stopped by its WHERE counts zero changed rows, so this is true only when the row
    // was inserted or replaced.
    return sqlite3_changes(store_.handle()) > 0;
}

// One row per member holds its latest add or remove. With an add at stamp 1 and a remove at stamp
// 3 already merged, an add at stamp 2 fails the WHERE and the member stays out; an add at stamp 4
// puts it back.
bool MergeState::mergeMember(const std::string& table, const std::string& id, const std::string& field, const std::string& memberText, bool present,
                             const std::string& stamp) {
    prepared(mergeMember_,
              "INSERT INTO sync_members (tbl, global_id, field, member, present, clock) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
              "ON CONFLICT (tbl, global_id, field, member) DO UPDATE SET present = excluded.present, clock = excluded.clock "
              "WHERE excluded.clock > clock")
        .bind(1, table)
        .bind(2, id)
        .bind(3, field)
        .bind(4, memberText)
        .bind(5, present ? 1LL : 0LL)
        .bind(6, stamp)
        .step();
    return sqlite3_changes(store_.handle()) > 0;
}

// Both columns only ever grow: `created` from 0 to 1, `deleted` to the later stamp. A deletion
// that comes first leaves created = 0 with its stamp; the creation then sets created = 1 and
// returns true, yet the record remains deleted.
bool MergeState::mergeRecord(const std::string& table, const std::string& id, bool created, const std::string& deletion) {
    prepared(mergeRecord_,
              "INSERT INTO sync_records (tbl, global_id, created, deleted) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT DO UPDATE SET created = max(created, excluded.created), deleted = max(deleted, excluded.deleted) "
              "WHERE excluded.created > created OR excluded.deleted > deleted")
        .bind(1, table)
        .bind(2, id)
        .bind(3, created ? 1LL : 0LL)
        .bind(4, deletion)
        .step();
    return sqlite3_changes(store_.handle()) > 0;
}

// Values and members are stored as JSON text and are parsed here, so a snapshot holds them as
// plain JSON. To merge such a row again, they have to be dumped back to text.
Json MergeState::rows() {
    Json rows{{"records", Json::array()}, {"fields", Json::array()}, {"members", Json::array()}};
    Statement records(store_.handle(), "SELECT tbl, global_id, created, deleted FROM sync_records");
    while (records.step()) rows["records"].push_back({records.text(0), records.text(1), records.number(2) == 1, records.text(3)});
    Statement fields(store_.handle(), "SELECT tbl, global_id, field, value, clock FROM sync_fields");
    while (fields.step()) rows["fields"].push_back({fields.text(0), fields.text(1), fields.text(2), Json::parse(fields.text(3)), fields.text(4)});
    Statement members(store_.handle(), "SELECT tbl, global_id, field, member, present, clock FROM sync_members");
    while (members.step())
        rows["members"].push_back({members.text(0), members.text(1), members.text(2), Json::parse(members.text(3)), members.number(4) == 1, members.text(5)});
    return rows;
}

bool MergeState::apply(const Op& op) {
    const TableRule* table = tableOf(op.table);
    // Settings have no table rule, so they are let through by name and their fields count as plain
    // below. Operations on other unknown tables are ignored.
    if (!table && op.table != settingTable) return false;
    auto fieldType = [&](const std::string& field) { return table ? typeOf(*table, field) : FieldType::Plain; };
    const std::string stamp = stampText(op.clock);
    switch (op.type) {
    case OpType::New: {
        // A creation is split into one row for the record and one for each field or member, all
        // with the operation's stamp. An edit that came earlier with a later stamp therefore
        // survives. The |= matters: unlike ||, it still runs the merges after one has reported a
        // change.
        bool changed = mergeRecord(op.table, op.id, true, "");
        for (const auto& [field, value] : op.value.items()) {
            // The record is identified by op.id; materialize fills in the local id of this device.
            if (field == "id") continue;
            if (!isSet(fieldType(field))) changed |= mergeField(op.table, op.id, field, value.dump(), stamp);
            else if (value.is_array())
                for (const auto& member : value) changed |= mergeMember(op.table, op.id, field, member.dump(), true, stamp);
        }
        return changed;
    }
    case OpType::Set:
        // A Set on a set field, like an Add or Remove on a plain one below, is refused, so a
        // field's data stays in one of the two tables.
        return !isSet(fieldType(op.field)) && mergeField(op.table, op.id, op.field, op.value.dump(), stamp);
    case OpType::Add:
    case OpType::Remove:
        return isSet(fieldType(op.field)) && mergeMember(op.table, op.id, op.field, op.value.dump(), op.type == OpType::Add, stamp);
    case OpType::Delete:
        // Passing false for `created` does not undo a known creation, since the upsert keeps the
        // larger value.
        return mergeRecord(op.table, op.id, false, stamp);
    }
    return false;
}

bool MergeState::created(const std::string& table, const std::string& id) {
    Statement statement(store_.handle(), "SELECT created FROM sync_records WHERE tbl = ?1 AND global_id = ?2");
    statement.bind(1, table).bind(2, id);
    return statement.step() && statement.number(0) == 1;
}

bool MergeState::deleted(const std::string& table, const std::string& id) {
    Statement statement(store_.handle(), "SELECT deleted FROM sync_records WHERE tbl = ?1 AND global_id = ?2");
    statement.bind(1, table).bind(2, id);
    return statement.step() && !statement.text(0).empty();
}

std::optional<Json> MergeState::record(const std::string& table, const std::string& id) {
    // Settings have no creation to wait for; for them, having a field is enough, as checked at the
    // end. A deleted record is still returned, so callers that care ask deleted() first.
    if (table != settingTable && !created(table, id)) return std::nullopt;
    Json record = Json::object();
    Statement fields(store_.handle(), "SELECT field, value FROM sync_fields WHERE tbl = ?1 AND global_id = ?2");
    fields.bind(1, table).bind(2, id);
    while (fields.step()) record[fields.text(0)] = Json::parse(fields.text(1));
    if (const TableRule* rule = tableOf(table)) {
        for (const auto& field : rule->special) {
            if (!isSet(field.type)) continue;
            // The list is set even when it is empty, so a record without members gets [] and not a
            // missing field. The stamp is that of the latest add, so a member added again moves to
            // the end. Members of one creation share a stamp and fall back to text order: tags
            // created as ["b", "a"] come out as ["a", "b"].
            Json members = Json::array();
            Statement statement(store_.handle(),
                                "SELECT member FROM sync_members WHERE tbl = ?1 AND global_id = ?2 AND field = ?3 AND present = 1 ORDER BY clock, member");
            statement.bind(1, table).bind(2, id).bind(3, std::string(field.name));
            while (statement.step()) members.push_back(Json::parse(statement.text(0)));
            record[field.name] = members;
        }
    }
    if (table == settingTable && record.empty()) return std::nullopt;
    return record;
}

// Finds the records to materialize again when `id` changes. UNION returns a record once even if it
// names `id` in several fields. Removed members match too, because `present` is not checked.
std::vector<std::pair<std::string, std::string>> MergeState::referring(const std::string& id) {
    Statement statement(store_.handle(),
                        "SELECT tbl, global_id FROM sync_fields WHERE value = ?1 UNION SELECT tbl, global_id FROM sync_members WHERE member = ?1");
    // Fields and members are kept as JSON text, so the id has to be searched for with its quotes:
    // abc as "abc".
    statement.bind(1, Json(id).dump());
    std::vector<std::pair<std::string, std::string>> records;
    while (statement.step()) records.emplace_back(statement.text(0), statement.text(1));
    return records;
}

std::vector<std::string> MergeState::liveIds(const std::string& table) {
    Statement statement(store_.handle(), "SELECT global_id FROM sync_records WHERE tbl = ?1 AND created = 1 AND deleted = '' ORDER BY global_id");
    statement.bind(1, table);
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

// Translates only the reference fields; plain fields and text sets pass through as they are.
// Fields absent from the record stay absent.
Json globalForm(Store& store, const TableRule& table, const Json& record) {
    Json form = record;
    form.erase("id");
    // A local id left behind by a deletion names nothing, as it does when a merge made the record.
    auto live = [&](const char* refersTo, const Json& local) -> std::optional<std::string> {
        auto id = idOf(local);
        auto global = id ? globalIdOf(store, refersTo, *id) : std::nullopt;
        if (!global) return std::nullopt;
        // The id binding outlives the record, so finding a global id does not prove that the
        // record still exists; its deletion stamp has to be checked as well.
        Statement deleted(store.handle(), "SELECT 1 FROM sync_records WHERE tbl = ?1 AND global_id = ?2 AND deleted != ''");
        deleted.bind(1, std::string(refersTo)).bind(2, *global);
        return deleted.step() ? std::nullopt : global;
    };
    for (const auto& field : table.special) {
        if (!form.contains(field.name)) continue;
        Json& value = form[field.name];
        if (field.type == FieldType::Reference) {
            auto global = live(field.refersTo, value);
            // A dead reference becomes null, while a dead member of a set is left out of the list.
            value = global ? Json(*global) : Json();
        } else if (field.type == FieldType::ReferenceSet) {
            Json members = Json::array();
            if (value.is_array())
                for (const auto& member : value)
                    if (auto global = live(field.refersTo, member)) members.push_back(*global);
            value = members;
        }
    }
    return form;
}

// Works from the kept state alone, so it can be called again at any time: when the store already
// agrees, it writes nothing and returns no events. Deletion is checked before creation, because a
// deleted record keeps its fields and would otherwise be put back.
std::vector<Event> MergeState::materialize(const std::string& table, const std::string& id) {
    Unobserved quiet(store_);
    std::vector<Event> events;
    if (table == settingTable) {
        auto kept = record(table, id);
        if (!kept || !kept->contains("value") || store_.setting(id) == (*kept)["value"]) return events;
        store_.saveSetting(id, (*kept)["value"]);
        events.push_back({"settings_saved", {{"key", id}, {"value", (*kept)["value"]}}});
        return events;
    }
    const TableRule* rule = tableOf(table);
    if (!rule) return events;
    // Only a lookup: a record that is deleted or not yet created must not use up a local id. One
    // is allocated further down, once the record is sure to be stored.
    auto localId = localIdOf(store_, table, id);
    auto existing = localId ? store_.get(rule->kind, *localId) : std::nullopt;
    if (deleted(table, id)) {
        // The event is sent only if the store really removed something, so repeating a deletion
        // announces nothing.
        if (existing && store_.remove(rule->kind, *localId)) events.push_back({table + "_deleted", {{"id", *localId}}});
        return events;
    }
    auto kept = record(table, id);
    if (!kept) return events;
    // A session lives and dies with its task: one started elsewhere while the task was deleted here goes too.
    if (rule->kind == Kind::Session && kept->value("task_id", Json()).is_string() && deleted("task", (*kept)["task_id"].get<std::string>())) {
        if (existing && store_.remove(rule->kind, *localId)) events.push_back({table + "_deleted", {{"id", *localId}}});
        return events;
    }
    Json local = *kept;
    local["id"] = localIdFor(store_, rule->kind, table, id);
    for (const auto& field : rule->special) {
        if (!local.contains(field.name)) continue;
        Json& value = local[field.name];
        // A reference to a deleted record is no reference: its local id may name another record one day.
        auto live = [&](const Json& global) { return global.is_string() && !deleted(field.refersTo, global.get<std::string>()); };
        // A referenced record that has not arrived yet gets its local id now. When its creation
        // comes, localIdFor finds the same id, so this reference already points to it.
        auto local = [&](const Json& global) { return localIdFor(store_, kindOf(field.refersTo), field.refersTo, global.get<std::string>()); };
        if (field.type == FieldType::Reference) value = live(value) ? Json(local(value)) : Json();
        else if (field.type == FieldType::ReferenceSet) {
            Json ids = Json::array();
            for (const auto& member : value)
                if (live(member)) ids.push_back(local(member));
            value = ids;
        }
    }
    // Compares the whole record, local id included, to avoid a write and an event for a merge that
    // left the visible record unchanged.
    if (existing && *existing == local) return events;
    store_.put(rule->kind, local);
    // The window stores a session from session_updated whether it is new or not.
    const char* change = rule->kind == Kind::Session ? "_updated" : existing ? "_updated" : "_created";
    events.push_back({table + change, local});
    return events;
}

}  // namespace companion::folder_sync
