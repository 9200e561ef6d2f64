#pragma once
// JSON Schemas of the tools' arguments and answers, and the records they carry.

#include "records.hpp"

#include <string>
#include <vector>

namespace companion::mcp {

Json object(Json properties, std::vector<std::string> required = {});
// Input objects name every field they take.
Json closed(Json properties, std::vector<std::string> required = {});
Json typed(const char* type, const char* description = nullptr);
Json nullable(const char* type);
Json listOf(Json items);
// A text from a fixed vocabulary, such as `taskStatuses`.
Json enumOf(Json values, const char* description);
Json id(const char* description);

const Json& taskSchema();
const Json& projectSchema();
const Json& sessionSchema();
Json nullableSession();
// The fields a task is created (`creation`) or changed with.
Json taskFieldsSchema(bool creation);

}  // namespace companion::mcp
