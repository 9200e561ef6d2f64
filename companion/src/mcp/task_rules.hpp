#pragma once
// The rules of the status model and the dependency graph, as the window applies them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace companion::mcp {

// The statuses a task of status `from` may move to, in the window's order; empty for an unknown status.
const std::vector<std::string_view>& nextStatuses(std::string_view from);
bool canTransition(std::string_view from, std::string_view to);

// "in_progress" → "in progress".
std::string spaced(std::string_view status);

// Each task's dependencies by task id.
using DependencyMap = std::map<long long, std::vector<long long>>;

// When `task` depending on `dependsOn` would close a cycle: the path dependsOn → … → task → dependsOn.
std::optional<std::vector<long long>> cycleIfAdded(const DependencyMap& graph, long long task, long long dependsOn);

// "7 → 3 → 7"; a long path keeps its first three and last two: "9 → 8 → 7 → … → 1 → 9".
std::string pathText(const std::vector<long long>& path);

}  // namespace companion::mcp
