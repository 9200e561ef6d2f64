#pragma once
// Tasks and projects as resources: zandrel://task/{id} and zandrel://project/{id}, read as Markdown.

#include "store.hpp"

#include <optional>
#include <string>

namespace companion::mcp {

// resources/list: projects, then tasks, 100 at a time; `cursor` is the nextCursor of the page before.
// Nothing when the cursor is not one this server gave.
std::optional<Json> listResources(Store& store, const Json& cursor);
const Json& resourceTemplates();
// The contents of resources/read; nothing when the address names no record.
std::optional<Json> readResource(Store& store, const std::string& uri);

}  // namespace companion::mcp
