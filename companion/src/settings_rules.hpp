#pragma once
// What each setting of the window may hold: its type and range. The window keeps the same table
// beside its settings' defaults (page/src/store/settings.ts); a wrong value stored here would reach
// every window that reads it.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace companion {

// Why `value` cannot be the setting `key`'s, as "KEY must be …", or nothing when it can. Null
// stands for no value (the default); keys the window does not know may hold anything.
std::optional<std::string> settingProblem(std::string_view key, const nlohmann::json& value);

}  // namespace companion
