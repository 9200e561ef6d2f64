/*
 * Turns an operation into one line of JSON and back, and answers which tables, fields and settings
 * travel. opLine() and parseOp() share opNames and hasField(), so both agree on an operation's
 * name and on when it carries a field. The lookups read one fixed list of table rules, where a
 * field that is not listed counts as Plain.
 */
#include "folder_sync/operations.hpp"

#include <algorithm>
#include <array>

namespace companion::folder_sync {

namespace {

// opLine() dereferences its search here without checking it, so every OpType needs a row.
constexpr std::array<std::pair<OpType, const char*>, 5> opNames{{
    {OpType::New, "new"}, {OpType::Set, "set"}, {OpType::Add, "add"}, {OpType::Remove, "remove"}, {OpType::Delete, "delete"}}};

bool hasField(OpType type) {
    return type == OpType::Set || type == OpType::Add || type == OpType::Remove;
}

}  // namespace

std::string opLine(const Op& op) {
    auto name = std::ranges::find(opNames, op.type, &std::pair<OpType, const char*>::first)->second;
    Json line = {{"op", name}, {"table", op.table}, {"id", op.id}};
    if (hasField(op.type)) line["field"] = op.field;
    // A null value is still written for the other types: clearing a field is a "set" to null.
    if (op.type != OpType::Delete) line["value"] = op.value;
    line["clock"] = stampText(op.clock);
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // and the operation could not be written.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parsing runs without exceptions: a damaged line gives a discarded value, which is not an object.
// The table's name is not looked up, since "setting" is a valid one that travellingTables() does
// not list.
std::optional<Op> parseOp(std::string_view line) {
    Json json = Json::parse(line, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        auto found = json.find(key);
        return found != json.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string *name = text("op"), *table = text("table"), *id = text("id"), *clock = text("clock");
    if (!name || !table || !id || !clock || id->empty()) return std::nullopt;
    auto type = std::ranges::find(opNames, *name, [](const auto& pair) { return std::string_view(pair.second); });
    if (type == opNames.end()) return std::nullopt;
    auto stamp = parseStamp(*clock);
    if (!stamp) return std::nullopt;
    // A missing "value" becomes null, which a delete needs and a set accepts.
    Op op{type->first, *table, *id, "", json.value("value", Json()), *stamp};
    if (hasField(op.type)) {
        const std::string* field = text("field");
        // "id" names the record itself, so no operation may change it as a field.
        if (!field || field->empty() || *field == "id") return std::nullopt;
        op.field = *field;
    }
    if (op.type == OpType::New && !op.value.is_object()) return std::nullopt;
    return op;
}

// Built on first use and kept until the program ends, so the pointers tableOf() hands out stay
// valid. Each refersTo must equal the name of a table in this list, or the recorder finds no
// records through that field.
const std::vector<TableRule>& travellingTables() {
    static const std::vector<TableRule> tables{
        {"project", Kind::Project, {}},
        {"task",
         Kind::Task,
         {{"project_id", FieldType::Reference, "project"}, {"dependencies", FieldType::ReferenceSet, "task"}, {"tags", FieldType::TextSet},
          {"next_occurrence_id", FieldType::Reference, "task"}}},
        {"session", Kind::Session, {{"task_id", FieldType::Reference, "task"}}},
    };
    return tables;
}

const TableRule* tableOf(std::string_view name) {
    auto& tables = travellingTables();
    auto found = std::ranges::find_if(tables, [&](const TableRule& t) { return name == t.name; });
    return found == tables.end() ? nullptr : &*found;
}

const TableRule* tableOf(Kind kind) {
    auto& tables = travellingTables();
    auto found = std::ranges::find(tables, kind, &TableRule::kind);
    return found == tables.end() ? nullptr : &*found;
}

// For a task, "tags" gives TextSet and "title", which has no rule, gives Plain.
FieldType typeOf(const TableRule& table, std::string_view field) {
    auto found = std::ranges::find_if(table.special, [&](const FieldRule& f) { return field == f.name; });
    return found == table.special.end() ? FieldType::Plain : found->type;
}

bool settingTravels(std::string_view key) {
    return std::ranges::any_of(travellingSettings, [&](const char* k) { return key == k; });
}

}  // namespace companion::folder_sync
