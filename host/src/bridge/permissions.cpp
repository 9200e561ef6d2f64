/*
 * Decides from two constant tables which commands the page may call and which program a scope name
 * starts. A command identifier is split into service and command, and both must match one grant
 * exactly; there are no wildcards. Nothing here changes at run time, so the answers depend on the
 * argument alone. The message functions only word a refusal and decide nothing.
 */
#include "bridge/permissions.hpp"

#include <algorithm>
#include <array>

namespace zandrel {

namespace {

// The views point at string literals, which live as long as the program.
struct Grant {
    std::string_view service;
    std::string_view command;
};

// The host implements these commands and no others, so it grants no others.
constexpr std::array grants = {
    Grant{"shell", "spawn"},
    Grant{"shell", "kill"},
    Grant{"shell", "stdin_write"},
    Grant{"notification", "batch"},
    Grant{"notification", "cancel"},
    Grant{"notification", "check_permissions"},
    Grant{"notification", "create_channel"},
    Grant{"notification", "delete_channel"},
    Grant{"notification", "get_active"},
    Grant{"notification", "get_pending"},
    Grant{"notification", "is_permission_granted"},
    Grant{"notification", "list_channels"},
    Grant{"notification", "notify"},
    Grant{"notification", "permission_state"},
    Grant{"notification", "register_action_types"},
    Grant{"notification", "register_listener"},
    Grant{"notification", "remove_active"},
    Grant{"notification", "request_permission"},
    Grant{"notification", "show"},
    Grant{"file", "save_text"},
    Grant{"file", "open_text"},
    Grant{"file", "choose_folder"},
    Grant{"backup", "list"},
    Grant{"backup", "read"},
    Grant{"backup", "write"},
    Grant{"backup", "discard_kept"},
    Grant{"backup", "watch"},
    Grant{"companion", "instance"},
    Grant{"presence", "watch"},
    Grant{"presence", "configure"},
    Grant{"presence", "noted"},
};

struct ScopeEntry {
    std::string_view name;
    std::string_view program;
};

// The page names the left side and never sees the right: "zandrel-server" gives "zandrel-mcp",
// while asking for "zandrel-mcp" gives nothing.
constexpr std::array shellScope = {ScopeEntry{"zandrel-server", "zandrel-mcp"}};

}  // namespace

std::optional<CommandId> parseCommandId(std::string_view identifier) {
    constexpr std::string_view prefix = "plugin:";
    if (!identifier.starts_with(prefix)) return std::nullopt;
    identifier.remove_prefix(prefix.size());
    auto bar = identifier.find('|');
    // Both halves must be non-empty: "plugin:shell|" and "plugin:|spawn" are refused. The first
    // bar splits, so "plugin:a|b|c" gives the command "b|c", which no grant holds.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == identifier.size()) return std::nullopt;
    return CommandId{std::string(identifier.substr(0, bar)), std::string(identifier.substr(bar + 1))};
}

bool isGranted(std::string_view identifier) {
    auto id = parseCommandId(identifier);
    // An identifier that does not parse counts as not granted, so callers need no check of their
    // own before asking.
    return id && std::ranges::any_of(grants, [&](const Grant& g) { return g.service == id->service && g.command == id->command; });
}

std::string notAllowedMessage(std::string_view identifier) {
    return std::string(identifier) + " not allowed";
}

std::optional<std::string_view> scopedProgram(std::string_view scopeName) {
    auto entry = std::ranges::find(shellScope, scopeName, &ScopeEntry::name);
    if (entry == shellScope.end()) return std::nullopt;
    // The view refers to the constant table, not to the argument, so it may be kept.
    return entry->program;
}

std::string notInScopeMessage(std::string_view scopeName) {
    return "program not allowed on the configured shell scope: " + std::string(scopeName);
}

}  // namespace zandrel
