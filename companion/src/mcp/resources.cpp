#include "mcp/resources.hpp"

#include "mcp/clock.hpp"
#include "mcp/markdown.hpp"
#include "mcp/task_rules.hpp"
#include "mcp/tool_kit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace companion::mcp {

namespace {

constexpr int pageSize = 100;
constexpr std::string_view taskPrefix = "zandrel://task/";
constexpr std::string_view projectPrefix = "zandrel://project/";

std::string taskUri(const Json& id) {
    return std::string(taskPrefix) + id.dump();
}
std::string projectUri(const Json& id) {
    return std::string(projectPrefix) + id.dump();
}

std::optional<long long> idAfter(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    text.remove_prefix(prefix.size());
    long long id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
    return id;
}

std::string line(const std::string& label, const std::string& value) {
    return "- " + label + ": " + value + "\n";
}

// Bounded by what the tools take: REST stores any number, which would not fit the text's integers.
std::string estimateText(double milliseconds) {
    constexpr double most = maxEstimateMinutes * 60000;
    if (milliseconds > most) return "more than " + lengthText(static_cast<long long>(most));
    return lengthText(std::llround(std::max(milliseconds, 0.0)));
}

std::string titleOf(const Json& record, const char* field) {
    return inlineText(record[field].get<std::string>());
}

std::string description(const Json& record) {
    const Json& text = record["description"];
    if (!text.is_string() || text.get<std::string>().empty()) return "";
    return "\n## Description\n\n" + fenced(text.get<std::string>(), "markdown");
}

std::string taskMarkdown(Store& store, const Json& task) {
    Tracked tracked = trackedOn(store.sessionsOf(task["id"]), nowMilliseconds());
    std::string md = "# Task " + task["id"].dump() + ": " + titleOf(task, "title") + "\n\n";
    md += line("Status", spaced(task["status"].get<std::string>()));
    md += line("Priority", task["priority"].get<std::string>());
    if (auto project = idOf(task["project_id"])) {
        auto found = store.get(Kind::Project, *project);
        md += line("Project", (found ? titleOf(*found, "name") : "(deleted)") + " (" +
                                  projectUri(task["project_id"]) + ")");
    }
    if (task["due_date"].is_string()) md += line("Due", inlineText(task["due_date"].get<std::string>()));
    if (task.value("repeat", Json()).is_string()) md += line("Repeats", inlineText(task["repeat"].get<std::string>()));
    if (task["estimated_time"].is_number()) md += line("Estimate", estimateText(task["estimated_time"].get<double>()));
    md += line("Time tracked", lengthText(tracked.milliseconds) + (tracked.running ? " (timer running)" : ""));
    if (!task["tags"].empty()) {
        std::string tags;
        for (const auto& tag : task["tags"]) tags += (tags.empty() ? "" : ", ") + inlineText(tag.get<std::string>());
        md += line("Tags", tags);
    }
    if (!task["dependencies"].empty()) {
        md += "\n## Depends on\n\n";
        for (const auto& id : task["dependencies"]) {
            auto dependency = store.get(Kind::Task, id);
            md += "- " + taskUri(id) + " " +
                  (dependency ? titleOf(*dependency, "title") + " (" +
                                    spaced((*dependency)["status"].get<std::string>()) + ")"
                              : "(deleted)") +
                  "\n";
        }
    }
    if (!task["links"].empty()) {
        md += "\n## Links\n\n";
        for (const auto& link : task["links"])
            md += "- " + mcp::link(link["label"].get<std::string>(), link["url"].get<std::string>()) + "\n";
    }
    return md + description(task);
}

std::string projectMarkdown(Store& store, const Json& project) {
    std::string md = "# Project " + project["id"].dump() + ": " + titleOf(project, "name") + "\n\n";
    md += line("Type", project["type"] == "project_idea" ? "idea" : "active");
    md += line("Colour", project["color"].get<std::string>());
    std::string tasks;
    int count = 0, done = 0;
    store.eachAfter(Kind::Task, 0, [&](Json task) {
        if (task["project_id"] != project["id"]) return true;
        count++;
        if (task["status"] == "done") done++;
        tasks += "- " + taskUri(task["id"]) + " " + titleOf(task, "title") + " (" +
                 spaced(task["status"].get<std::string>()) + ")\n";
        return true;
    });
    md += line("Tasks", std::to_string(count) + ", " + std::to_string(done) + " done");
    md += description(project);
    if (count) md += "\n## Tasks\n\n" + tasks;
    return md;
}

}  // namespace

std::optional<Json> listResources(Store& store, const Json& cursor) {
    // The cursor is the address of the last resource given: projects come first, then tasks.
    long long afterProject = 0, afterTask = 0;
    if (!cursor.is_null()) {
        if (!cursor.is_string()) return std::nullopt;
        const std::string& text = cursor.get_ref<const std::string&>();
        if (auto id = idAfter(text, projectPrefix))
            afterProject = *id;
        else if (auto id = idAfter(text, taskPrefix))
            afterProject = -1, afterTask = *id;
        else
            return std::nullopt;
    }
    Json resources = Json::array();
    std::string last;
    bool more = false;
    auto add = [&](std::string uri, std::string name, std::string title) {
        if (resources.size() == pageSize) {
            more = true;
            return false;
        }
        last = uri;
        resources.push_back({{"uri", std::move(uri)},
                             {"name", std::move(name)},
                             {"title", std::move(title)},
                             {"mimeType", "text/markdown"}});
        return true;
    };
    if (afterProject >= 0)
        store.eachAfter(Kind::Project, afterProject, [&](Json project) {
            return add(projectUri(project["id"]), "project-" + project["id"].dump(),
                       "Project: " + project["name"].get<std::string>());
        });
    if (!more)
        store.eachAfter(Kind::Task, afterTask, [&](Json task) {
            return add(taskUri(task["id"]), "task-" + task["id"].dump(), "Task: " + task["title"].get<std::string>());
        });
    Json result = {{"resources", resources}};
    if (more) result["nextCursor"] = last;
    return result;
}

const Json& resourceTemplates() {
    static const Json templates = Json::array({
        {{"uriTemplate", "zandrel://task/{id}"},
         {"name", "task"},
         {"title", "Task"},
         {"description",
          "A task as Markdown: status, priority, project, time tracked, dependencies, links and description."},
         {"mimeType", "text/markdown"}},
        {{"uriTemplate", "zandrel://project/{id}"},
         {"name", "project"},
         {"title", "Project"},
         {"description", "A project as Markdown, with its tasks and their statuses."},
         {"mimeType", "text/markdown"}},
    });
    return templates;
}

std::optional<Json> readResource(Store& store, const std::string& uri) {
    std::string text;
    if (auto id = idAfter(uri, taskPrefix)) {
        auto task = store.get(Kind::Task, *id);
        if (!task) return std::nullopt;
        text = taskMarkdown(store, *task);
    } else if (auto id = idAfter(uri, projectPrefix)) {
        auto project = store.get(Kind::Project, *id);
        if (!project) return std::nullopt;
        text = projectMarkdown(store, *project);
    } else
        return std::nullopt;
    return Json{{"contents", Json::array({{{"uri", uri}, {"mimeType", "text/markdown"}, {"text", text}}})}};
}

}  // namespace companion::mcp
