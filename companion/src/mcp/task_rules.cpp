#include "mcp/task_rules.hpp"

#include <algorithm>
#include <unordered_set>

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
    // Depth first with a stack of our own: chains of any length (REST may build them) never use
    // more of the program's stack. `path` holds the tasks of the stack, `next` each one's next edge.
    static const std::vector<long long> noEdges;
    auto edgesOf = [&](long long id) -> const std::vector<long long>& {
        auto found = graph.find(id);
        return found == graph.end() ? noEdges : found->second;
    };
    std::unordered_set<long long> seen{dependsOn};
    std::vector<long long> path{dependsOn};
    std::vector<std::size_t> next{0};
    while (!path.empty()) {
        if (path.back() == task) {
            path.push_back(dependsOn);
            return path;
        }
        const auto& edges = edgesOf(path.back());
        if (next.back() == edges.size()) {
            path.pop_back();
            next.pop_back();
            continue;
        }
        long long step = edges[next.back()++];
        if (seen.insert(step).second) {
            path.push_back(step);
            next.push_back(0);
        }
    }
    return std::nullopt;
}

std::string pathText(const std::vector<long long>& path) {
    // A long path is named by its first steps and its end, so the text stays short.
    constexpr std::size_t head = 3, tail = 2;
    std::string text;
    for (std::size_t i = 0; i < path.size(); i++) {
        if (path.size() > head + tail + 1 && i == head) {
            text += " → …";
            i = path.size() - tail;
        }
        text += (text.empty() ? "" : " → ") + std::to_string(path[i]);
    }
    return text;
}

}  // namespace companion::mcp
