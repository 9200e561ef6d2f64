#include "bridge/permissions.hpp"
#include "services/file_save.hpp"

#include <gtest/gtest.h>

namespace zandrel {
namespace {

TEST(PermissionTable, GrantsTheShellNotificationFileBackupCompanionAndPresenceCommands) {
    for (const char* identifier : {"plugin:file|save_text", "plugin:file|open_text", "plugin:backup|list", "plugin:backup|read", "plugin:backup|write",
                                   "plugin:backup|discard_kept", "plugin:backup|watch", "plugin:companion|instance", "plugin:presence|watch",
                                   "plugin:presence|configure", "plugin:presence|noted"})
        EXPECT_TRUE(isGranted(identifier)) << identifier;
    for (const char* command : {"spawn", "kill", "stdin_write"}) EXPECT_TRUE(isGranted(std::string("plugin:shell|") + command)) << command;
    int notification = 0;
    for (const char* command : {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                                "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                                "register_action_types", "register_listener", "remove_active", "request_permission", "show"}) {
        EXPECT_TRUE(isGranted(std::string("plugin:notification|") + command)) << command;
        ++notification;
    }
    EXPECT_EQ(notification, 16);
}

TEST(PermissionTable, RefusesEverythingElse) {
    for (const char* identifier : {"plugin:shell|execute", "plugin:shell|open", "plugin:fs|read_file", "plugin:window|close",
                                   "plugin:notification|", "plugin:|notify", "shell|spawn", "plugin:shell|spawn|x",
                                   "plugin:shell spawn", "", "plugin:Shell|spawn", "plugin:file|read_text",
                                   "plugin:file|save", "plugin:backup|remove", "plugin:backup|read_file", "plugin:file|open",
                                   "plugin:companion|spawn", "plugin:companion|write", "plugin:presence|inhibit", "plugin:presence|sleep"}) {
        EXPECT_FALSE(isGranted(identifier)) << identifier;
    }
    EXPECT_EQ(notAllowedMessage("plugin:shell|execute"), "plugin:shell|execute not allowed");
}

TEST(ShellScope, MapsOnlyTheScopeNameToTheCompanionProgram) {
    EXPECT_EQ(scopedProgram("zandrel-server"), "zandrel-mcp");
    for (const char* name : {"zandrel-mcp", "/usr/bin/zandrel-mcp", "sh", "", "zandrel-server ", "ZANDREL-SERVER"})
        EXPECT_FALSE(scopedProgram(name)) << name;
    EXPECT_EQ(notInScopeMessage("zandrel-mcp"), "program not allowed on the configured shell scope: zandrel-mcp");
}

TEST(FileSaving, SuggestsOnlyAPlainFileName) {
    EXPECT_EQ(suggestedFileName("zandrel-sessions-2026-12-15.csv"), "zandrel-sessions-2026-12-15.csv");
    EXPECT_EQ(suggestedFileName("../../.bashrc"), "bashrc");
    EXPECT_EQ(suggestedFileName("/etc/passwd"), "passwd");
    EXPECT_EQ(suggestedFileName("folder/"), std::nullopt);
    EXPECT_EQ(suggestedFileName(".."), std::nullopt);
    EXPECT_EQ(suggestedFileName(""), std::nullopt);
}

}  // namespace
}  // namespace zandrel
