/*
 * Compares what the store now holds with the kept merge state and records each difference as an
 * operation. The store's notices arrive at stored(), removed() and settingSaved(), while
 * recordAll() walks the whole store. They all end in record(), which stamps the operation, applies
 * it to the kept state and queues its line. Because the kept state moves along with each
 * operation, comparing the same record again finds nothing new.
 */
#include "folder_sync/recorder.hpp"

#include "folder_sync/device.hpp"
#include "folder_sync/global_ids.hpp"
#include "folder_sync/journal.hpp"

#include <algorithm>

namespace companion::folder_sync {

Recorder::Recorder(Store& store, MergeState& state, std::function<std::string()> device)
    : store_(store), state_(state), device_(std::move(device)) {
    createJournalTables(store);
}

// Read from the store at each call, so setting or clearing the folder takes effect with the next
// change.
bool Recorder::enabled() {
    return !meta(store_, "folder").empty();
}

// Callers leave the clock empty. The stamp has to be set first, because both the kept state and
// the queued line carry it.
void Recorder::record(Op op) {
    op.clock = nextStamp(store_, device_());
    state_.apply(op);
    enqueue(store_, opLine(op));
}

void Recorder::stored(Kind kind, const Json& record, bool madeAgain) {
    const TableRule* table = tableOf(kind);
    if (!table || !enabled()) return;
    // Looking for the records that name it costs a scan: only an id used before can be named already.
    if (recordChanges(*table, record) && madeAgain) recordNamersOf(*table, record.at("id").get<long long>());
}

// Say task 7 is deleted and made again, so it has a new global id. A session with task_id 7 then
// differs from its kept form and gets a "set"; a task that depends on 7 gets an "add" of the new
// id and a "remove" of the old one. Fields without refersTo, such as tags, are passed over.
void Recorder::recordNamersOf(const TableRule& named, long long localId) {
    for (const auto& table : travellingTables())
        for (const auto& field : table.special)
            if (field.refersTo && named.name == std::string_view(field.refersTo))
                for (const auto& record : store_.naming(table.kind, ("$." + std::string(field.name)).c_str(), localId))
                    recordChanges(table, record);
}

bool Recorder::recordChanges(const TableRule& table, const Json& record) {
    const long long localId = record.at("id").get<long long>();
    Json form = globalForm(store_, table, record);
    auto globalId = globalIdOf(store_, table.name, localId);
    if (!globalId || state_.deleted(table.name, *globalId) || !state_.created(table.name, *globalId)) {
        // New here, or made again under the id of a deleted record: a new record everywhere.
        globalId = newGlobalId();
        // Bound before the operation is recorded, so that records compared later can name this one
        // by its new id.
        bindGlobalId(store_, table.name, localId, *globalId);
        this->record({OpType::New, table.name, *globalId, "", form, {}});
        return true;
    }
    // A copy taken before any operation of this record, so the comparisons below do not shift as
    // record() changes the state.
    Json kept = state_.record(table.name, *globalId).value_or(Json::object());
    // Only fields present in the record are compared; one that is absent from it produces no
    // operation.
    for (const auto& [field, value] : form.items()) {
        FieldType type = typeOf(table, field);
        if (type == FieldType::Plain || type == FieldType::Reference) {
            if (!kept.contains(field) || kept[field] != value) this->record({OpType::Set, table.name, *globalId, field, value, {}});
            continue;
        }
        const Json before = kept.value(field, Json::array());
        const Json after = value.is_array() ? value : Json::array();
        // Sets are compared by member, not by order: from [a, b] to [b, c] gives "add" c and
        // "remove" a, and [b, a] gives nothing. Anything that is not an array counts as an empty
        // set.
        auto has = [](const Json& list, const Json& member) { return std::ranges::find(list, member) != list.end(); };
        for (const auto& member : after)
            if (!has(before, member)) this->record({OpType::Add, table.name, *globalId, field, member, {}});
        for (const auto& member : before)
            if (!has(after, member)) this->record({OpType::Remove, table.name, *globalId, field, member, {}});
    }
    return false;
}

void Recorder::removed(Kind kind, long long id) {
    const TableRule* table = tableOf(kind);
    if (!table || !enabled()) return;
    auto globalId = globalIdOf(store_, table->name, id);
    // A record that never got a global id is unknown to the other devices, and one already deleted
    // needs no second tombstone.
    if (globalId && !state_.deleted(table->name, *globalId)) record({OpType::Delete, table->name, *globalId, "", nullptr, {}});
}

void Recorder::settingSaved(const std::string& key, const Json& value) {
    if (!settingTravels(key) || !enabled()) return;
    auto kept = state_.record(settingTable, key);
    if (!kept || kept->value("value", Json()) != value) record({OpType::Set, settingTable, key, "value", value, {}});
}

// The folder must be set before this is called: settingSaved() drops everything while there is
// none.
void Recorder::recordAll() {
    // Record by record, then once more: a record may name one that got its global id after it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& table : travellingTables())
            for (const auto& record : store_.all(table.kind)) recordChanges(table, record);
    // Records the kept state holds as live but the store no longer has were removed without a
    // notice being recorded, so they get their delete now.
    for (const auto& table : travellingTables()) {
        for (const auto& globalId : state_.liveIds(table.name)) {
            auto localId = localIdOf(store_, table.name, globalId);
            if (!localId || !store_.get(table.kind, *localId)) record({OpType::Delete, table.name, globalId, "", nullptr, {}});
        }
    }
    for (const char* key : travellingSettings)
        if (auto value = store_.setting(key)) settingSaved(key, *value);
}

}  // namespace companion::folder_sync
