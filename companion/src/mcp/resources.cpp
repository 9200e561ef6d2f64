#include "mcp/resources.hpp"

#include "mcp/clock.hpp"
#include "mcp/task_rules.hpp"

#include <charconv>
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

std::string taskMarkdown(Store& store, const Json& task) {
    Tracked tracked = trackedOn(store.sessionsOf(task["id"]), nowMilliseconds());
    std::string md = "# Task " + task["id"].dump() + ": " + task["title"].get<std::string>() + "\n\n";
    md += line("Status", spaced(task["status"].get<std::string>()));
    md += line("Priority", task["priority"].get<std::string>());
    if (auto project = idOf(task["project_id"])) {
        auto found = store.get(Kind::Project, *project);
        md += line("Project", (found ? (*found)["name"].get<std::string>() : "(deleted)") + " (" +
                                  projectUri(task["project_id"]) + ")");
    }
    if (task["due_date"].is_string()) md += line("Due", task["due_date"].get<std::string>());
    if (task["estimated_time"].is_number()) md += line("Estimate", lengthText(task["estimated_time"].get<long long>()));
    md += line("Time tracked", lengthText(tracked.milliseconds) + (tracked.running ? " (timer running)" : ""));
    if (!task["tags"].empty()) {
        std::string tags;
        for (const auto& tag : task["tags"]) tags += (tags.empty() ? "" : ", ") + tag.get<std::string>();
        md += line("Tags", tags);
    }
    if (!task["dependencies"].empty()) {
        md += "\n## Depends on\n\n";
        for (const auto& id : task["dependencies"]) {
            auto dependency = store.get(Kind::Task, id);
            md += "- " + taskUri(id) + " " +
                  (dependency ? (*dependency)["title"].get<std::string>() + " (" +
                                    spaced((*dependency)["status"].get<std::string>()) + ")"
                              : "(deleted)") +
                  "\n";
        }
    }
    if (!task["links"].empty()) {
        md += "\n## Links\n\n";
        for (const auto& link : task["links"])
            md += "- [" + link["label"].get<std::string>() + "](" + link["url"].get<std::string>() + ")\n";
    }
    if (task["description"].is_string() && !task["description"].get<std::string>().empty())
        md += "\n## Description\n\n" + task["description"].get<std::string>() + "\n";
    return md;
}

std::string projectMarkdown(Store& store, const Json& project) {
    std::string md = "# Project " + project["id"].dump() + ": " + project["name"].get<std::string>() + "\n\n";
    md += line("Type", project["type"] == "project_idea" ? "idea" : "active");
    md += line("Colour", project["color"].get<std::string>());
    std::string tasks;
    int count = 0, done = 0;
    store.eachAfter(Kind::Task, 0, [&](Json task) {
        if (task["project_id"] != project["id"]) return true;
        count++;
        if (task["status"] == "done") done++;
        tasks += "- " + taskUri(task["id"]) + " " + task["title"].get<std::string>() + " (" +
                 spaced(task["status"].get<std::string>()) + ")\n";
        return true;
    });
    md += line("Tasks", std::to_string(count) + ", " + std::to_string(done) + " done");
    if (project["description"].is_string() && !project["description"].get<std::string>().empty())
        md += "\n## Description\n\n" + project["description"].get<std::string>() + "\n";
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
