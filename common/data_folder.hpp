#pragma once
// The data folder that the window and zandrel-mcp share, and the companion's id kept in it. Either
// program may be the first to start (an assistant may start zandrel-mcp before the window ever
// ran), so both make the folder and the id the same way: the folder for this user alone, the id
// once, and the same id for both.

#include <string>

namespace data_folder {

// The id file's name, beside companion.sqlite.
inline constexpr const char* companionIdFile = "companion.id";

// Makes `folder` (and its missing parents) with mode 0700, and takes every access of group and
// others away from an existing one of ours. Empty on success, else what went wrong.
std::string secureFolder(const std::string& folder);

// Takes every access of group and others away from the file at `path`, when there is one.
std::string secureFile(const std::string& path);

// Makes a new folder and its missing parents with mode 0700; an existing one is left as it is.
std::string makeFolder(const std::string& folder);

// The id of the companion whose data lies in `folder`: 32 hexadecimal digits (128 random bits),
// made by whichever program asks first and kept for good. Empty, with `error` set, when it can
// neither be read nor made.
std::string companionId(const std::string& folder, std::string& error);

}  // namespace data_folder
