#include "mcp/task_rules.hpp"

#include <algorithm>
#include <set>

namespace companion::mcp {

namespace {

const std::map<std::string_view, std::vector<std::string_view>>& transitions() {
    static const std::map<std::string_view, std::vector<std::string_view>> table{
        {"not_started", {"in_progress", "blocked"}},
        {"in_progress", {"paused", "blocked", "partial_done", "done"}},
        {"paused", {"in_progress", "blocked", "partial_done", "done"}},
        {"blocked", {"not_started", "in_progress"}},
        {"partial_done", {"in_progress", "done"}},
        {"done", {"in_progress"}},
    };
    return table;
}

// A path from `from` to `to` along dependencies, found depth first; empty when there is none.
bool pathTo(const DependencyMap& graph, long long from, long long to, std::set<long long>& seen,
            std::vector<long long>& path) {
    path.push_back(from);
    if (from == to) return true;
    if (seen.insert(from).second) {
        if (auto edges = graph.find(from); edges != graph.end())
            for (long long next : edges->second)
                if (pathTo(graph, next, to, seen, path)) return true;
    }
    path.pop_back();
    return false;
}

}  // namespace

const std::vector<std::string_view>& nextStatuses(std::string_view from) {
    static const std::vector<std::string_view> none;
    auto found = transitions().find(from);
    return found == transitions().end() ? none : found->second;
}

bool canTransition(std::string_view from, std::string_view to) {
    const auto& next = nextStatuses(from);
    return std::ranges::find(next, to) != next.end();
}

std::string spaced(std::string_view status) {
    std::string text(status);
    std::ranges::replace(text, '_', ' ');
    return text;
}

std::optional<std::vector<long long>> cycleIfAdded(const DependencyMap& graph, long long task, long long dependsOn) {
    std::set<long long> seen;
    std::vector<long long> path;
    if (!pathTo(graph, dependsOn, task, seen, path)) return std::nullopt;
    path.push_back(dependsOn);
    return path;
}

std::string pathText(const std::vector<long long>& path) {
    std::string text;
    for (long long id : path) text += (text.empty() ? "" : " → ") + std::to_string(id);
    return text;
}

}  // namespace companion::mcp
