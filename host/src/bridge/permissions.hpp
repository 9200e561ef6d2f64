#pragma once
// What the page's window may ask of the host: a table fixed at build time. Everything it does not
// list is refused, including the child-process commands that run a program to completion
// (`execute`) or open something with the desktop's default application (`open`). Files are only
// written where the user picks in the desktop's file chooser (`file|save_text`) and read where the
// user picks in it (`file|open_text`); a folder's path is learnt only as the user picks it
// (`file|choose_folder`); the backups are reached by name only, inside their folder, and
// the only one the page may remove is a kept backup it had written itself in this run.

#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

// "plugin:shell|spawn" → {"shell", "spawn"}; nothing for an identifier of any other form.
struct CommandId {
    std::string service;
    std::string command;
};
std::optional<CommandId> parseCommandId(std::string_view identifier);

// Whether the table grants the command (given as its full identifier) to the window `main`.
bool isGranted(std::string_view identifier);

// The error text of a refused command.
std::string notAllowedMessage(std::string_view identifier);

// The child-process scope: the program that the scope name stands for, looked up on the
// executable search path; nothing for a name the scope does not hold (a program's own file name
// included). Any argument list is accepted.
std::optional<std::string_view> scopedProgram(std::string_view scopeName);

// The error text of a refused scope name.
std::string notInScopeMessage(std::string_view scopeName);

}  // namespace zandrel
