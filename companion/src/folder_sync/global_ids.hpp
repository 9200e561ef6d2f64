#pragma once
// Each record's global id (a UUID, the same on every device) beside its local id (the integer the
// window and the tools use here), per table, in the companion's SQLite file.

#include "store.hpp"

#include <optional>
#include <string>

namespace companion::folder_sync {

void createGlobalIdTable(Store& store);
std::optional<std::string> globalIdOf(Store& store, const std::string& table, long long localId);
std::optional<long long> localIdOf(Store& store, const std::string& table, const std::string& globalId);
// The local id of `globalId`; a record first heard of here gets a fresh one, never used before.
long long localIdFor(Store& store, Kind kind, const std::string& table, const std::string& globalId);
// `localId` now stands for `globalId` (a record created here, or created again after a deletion).
void bindGlobalId(Store& store, const std::string& table, long long localId, const std::string& globalId);

}  // namespace companion::folder_sync
