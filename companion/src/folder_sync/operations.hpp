#pragma once
// The operations devices write to their logs, one JSON object per line, and what travels: which
// tables, which of their fields name other records or are sets, which settings.
//
//   {"op":"new","table":"task","id":UUID,"value":{fields},"clock":STAMP}   a record is created
//   {"op":"set","table":"task","id":UUID,"field":"title","value":V,"clock":STAMP}
//   {"op":"add"|"remove","table":"task","id":UUID,"field":"tags","value":MEMBER,"clock":STAMP}
//   {"op":"delete","table":"task","id":UUID,"clock":STAMP}                 a tombstone
//
// Records are named by global ids; fields that refer to records hold global ids too. Settings are
// the table "setting", named by their key, with the one field "value".

#include "folder_sync/clock.hpp"
#include "records.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace companion::folder_sync {

enum class OpType { New, Set, Add, Remove, Delete };

struct Op {
    OpType type = OpType::Set;
    std::string table;
    std::string id;
    std::string field;
    Json value;
    Stamp clock;
};

std::string opLine(const Op& op);
// Nothing for a line that is not an operation (another version's, or damaged).
std::optional<Op> parseOp(std::string_view line);

enum class FieldType {
    Plain,         // last writer wins
    Reference,     // the global id of a record of `refersTo`, or null
    ReferenceSet,  // a set of global ids of `refersTo`, merged member by member
    TextSet,       // a set of texts, merged member by member
};

struct FieldRule {
    const char* name;
    FieldType type;
    const char* refersTo = nullptr;
};

struct TableRule {
    const char* name;
    Kind kind;
    // The fields that are not Plain; every other field but "id" is.
    std::vector<FieldRule> special;
};

// Tasks, projects and sessions travel; the activity log is each machine's own.
const std::vector<TableRule>& travellingTables();
const TableRule* tableOf(std::string_view name);
const TableRule* tableOf(Kind kind);
FieldType typeOf(const TableRule& table, std::string_view field);

inline constexpr const char* settingTable = "setting";
// Settings that describe the person and their taste travel; those of the machine (its port,
// notifications, terminal history) do not.
inline constexpr std::array travellingSettings{"operatorName", "systemName", "statusColors", "timerBarDisplayMode", "glowIntensity", "backdropBlur", "shadowSpread"};
bool settingTravels(std::string_view key);

}  // namespace companion::folder_sync
