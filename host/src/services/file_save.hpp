#pragma once
// Saving a file the page made (an export) where the user chooses, with the desktop's file chooser.
// `save_text` takes the suggested file name and the text; it answers the chosen path once written,
// null when the user cancels, or the error of a write that failed (the old file, if any, intact).
// `open_text` lets the user pick a JSON file (with `kind` "other-tools": a file another tracker
// wrote, of any name) and answers its name and text, or null when the user
// cancels; a file that is not UTF-8 text is refused.
// `choose_folder` lets the user pick a folder (for the sync folder), starting in `current` when that
// is an existing folder; it answers the folder's absolute path, or null when the user cancels.

#include "service.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

class FileService final : public Service {
public:
    [[nodiscard]] std::string_view name() const noexcept override { return "file"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;
};

// The suggested name as a plain file name: no folders, no hidden or empty names; nothing when
// nothing usable is left.
std::optional<std::string> suggestedFileName(std::string_view suggested);

// Where the folder chooser opens: `current` when it is the absolute path of an existing folder,
// else `fallback`.
std::string folderToStartIn(const Json& current, const std::string& fallback);

}  // namespace zandrel
