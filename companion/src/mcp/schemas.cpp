#include "mcp/schemas.hpp"

#include "mcp/tool_kit.hpp"

namespace companion::mcp {

Json object(Json properties, std::vector<std::string> required) {
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}
Json closed(Json properties, std::vector<std::string> required) {
    Json schema = object(std::move(properties), std::move(required));
    schema["additionalProperties"] = false;
    return schema;
}
Json typed(const char* type, const char* description) {
    Json schema = {{"type", type}};
    if (description) schema["description"] = description;
    return schema;
}
Json nullable(const char* type) {
    return {{"type", {type, "null"}}};
}
Json listOf(Json items) {
    return {{"type", "array"}, {"items", std::move(items)}};
}
Json enumOf(Json values, const char* description) {
    return {{"type", "string"}, {"enum", values}, {"description", description}};
}
Json id(const char* description) {
    return {{"type", "integer"}, {"minimum", 1}, {"description", description}};
}

const Json& taskSchema() {
    static const Json schema =
        object({{"id", typed("integer")},
                {"title", typed("string")},
                {"description", nullable("string")},
                {"status", enumOf(taskStatuses, "the task's status")},
                {"priority", enumOf(taskPriorities, "the task's priority")},
                {"project_id", nullable("integer")},
                {"dependencies", listOf(typed("integer"))},
                {"links", listOf(object({{"label", typed("string")}, {"url", typed("string")}}))},
                {"tags", listOf(typed("string"))},
                {"due_date", nullable("string")},
                {"estimated_time", {{"type", {"number", "null"}}, {"description", "milliseconds"}}},
                {"repeat", {{"type", {"string", "null"}}, {"description", "an RFC 5545 RRULE without \"RRULE:\""}}},
                {"next_occurrence_id", {{"type", {"integer", "null"}}, {"description", "the task made when this repeating one became done"}}},
                {"created_at", typed("string")},
                {"updated_at", typed("string")}},
               {"id", "title", "status", "priority", "dependencies"});
    return schema;
}
const Json& projectSchema() {
    static const Json schema = object({{"id", typed("integer")},
                                       {"name", typed("string")},
                                       {"description", nullable("string")},
                                       {"color", typed("string")},
                                       {"type", enumOf(projectTypes, "the project's type")},
                                       {"created_at", typed("string")}},
                                      {"id", "name"});
    return schema;
}
const Json& sessionSchema() {
    static const Json schema = object({{"id", typed("integer")},
                                       {"task_id", typed("integer")},
                                       {"start", typed("string")},
                                       {"end", nullable("string")}},
                                      {"id", "task_id", "start"});
    return schema;
}
Json nullableSession() {
    Json schema = sessionSchema();
    schema["type"] = {"object", "null"};
    return schema;
}
Json taskFieldsSchema(bool creation) {
    Json fields = {
        {"title", typed("string", "a short title, not empty")},
        {"description", {{"type", {"string", "null"}}, {"description", "Markdown"}}},
        {"priority", enumOf(taskPriorities, "default medium")},
        {"project_id", {{"type", {"integer", "null"}}, {"description", "the project it belongs to; null for none"}}},
        {"tags", listOf(typed("string"))},
        {"due_date", {{"type", {"string", "null"}}, {"description", "a date (2026-12-20) or an ISO 8601 time"}}},
        {"estimated_minutes", {{"type", {"number", "null"}}, {"minimum", 0}}},
        {"links", listOf(closed({{"label", typed("string")}, {"url", typed("string")}}, {"url"}))},
        {"repeat",
         {{"type", {"string", "null"}},
          {"description", "an RFC 5545 RRULE without \"RRULE:\", repeating DAILY, WEEKLY, MONTHLY or YEARLY, such as "
                          "FREQ=WEEKLY;BYDAY=MO,WE or FREQ=MONTHLY;BYDAY=-1FR;COUNT=6; when the task becomes done, its next "
                          "occurrence is made; null: does not repeat"}}},
    };
    if (creation) {
        fields["status"] = enumOf(taskStatuses, "default not_started");
        fields["dependencies"] = {{"type", "array"}, {"items", id("a task this one waits for")}};
        return closed(fields, {"title"});
    }
    fields["id"] = id("the task to change");
    return closed(fields, {"id"});
}

}  // namespace companion::mcp
