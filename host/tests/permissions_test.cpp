/*
 * Checks decision functions by calling them directly with accepted and refused input: which plugin
 * commands are granted, which program a shell scope name stands for, which file name a save
 * suggests and where a folder chooser opens. No state is shared between the tests, and only the
 * folder test needs real files. The loops stream the tried value into the failure message, since
 * the line alone would not tell which entry failed.
 */
#include "bridge/permissions.hpp"
#include "services/file_save.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zandrel {
namespace {

TEST(PermissionTable, GrantsTheShellNotificationFileBackupCompanionAndPresenceCommands) {
    for (const char* identifier : {"plugin:file|save_text", "plugin:file|open_text", "plugin:file|choose_folder", "plugin:backup|list", "plugin:backup|read", "plugin:backup|write",
                                   "plugin:backup|discard_kept", "plugin:backup|watch", "plugin:companion|instance", "plugin:presence|watch",
                                   "plugin:presence|configure", "plugin:presence|noted"})
        EXPECT_TRUE(isGranted(identifier)) << identifier;
    for (const char* command : {"spawn", "kill", "stdin_write"}) EXPECT_TRUE(isGranted(std::string("plugin:shell|") + command)) << command;
    // Counts the entries of this list, not those of the table behind isGranted, so a dropped line
    // here fails the test but a newly granted command does not.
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
    // Many entries are near misses: an empty command, an empty plugin, a missing prefix, an extra
    // segment, a space for the bar, a capital letter. "plugin:file|save" is the start of the
    // granted "plugin:file|save_text", so matching by prefix would fail here.
    for (const char* identifier : {"plugin:shell|execute", "plugin:shell|open", "plugin:fs|read_file", "plugin:window|close",
                                   "plugin:notification|", "plugin:|notify", "shell|spawn", "plugin:shell|spawn|x",
                                   "plugin:shell spawn", "", "plugin:Shell|spawn", "plugin:file|read_text",
                                   "plugin:file|save", "plugin:file|choose", "plugin:backup|remove", "plugin:backup|read_file", "plugin:file|open",
                                   "plugin:companion|spawn", "plugin:companion|write", "plugin:presence|inhibit", "plugin:presence|sleep"}) {
        EXPECT_FALSE(isGranted(identifier)) << identifier;
    }
    EXPECT_EQ(notAllowedMessage("plugin:shell|execute"), "plugin:shell|execute not allowed");
}

TEST(ShellScope, MapsOnlyTheScopeNameToTheCompanionProgram) {
    EXPECT_EQ(scopedProgram("zandrel-server"), "zandrel-mcp");
    // The program's own name is refused as well, and a trailing space or other letter case is not
    // forgiven.
    for (const char* name : {"zandrel-mcp", "/usr/bin/zandrel-mcp", "sh", "", "zandrel-server ", "ZANDREL-SERVER"})
        EXPECT_FALSE(scopedProgram(name)) << name;
    EXPECT_EQ(notInScopeMessage("zandrel-mcp"), "program not allowed on the configured shell scope: zandrel-mcp");
}

TEST(FileSaving, SuggestsOnlyAPlainFileName) {
    EXPECT_EQ(suggestedFileName("zandrel-sessions-2026-12-15.csv"), "zandrel-sessions-2026-12-15.csv");
    // Both the directories and the leading dot go, so "../../.bashrc" becomes "bashrc".
    EXPECT_EQ(suggestedFileName("../../.bashrc"), "bashrc");
    EXPECT_EQ(suggestedFileName("/etc/passwd"), "passwd");
    // Nothing follows the last slash, so there is no name to suggest.
    EXPECT_EQ(suggestedFileName("folder/"), std::nullopt);
    EXPECT_EQ(suggestedFileName(".."), std::nullopt);
    EXPECT_EQ(suggestedFileName(""), std::nullopt);
}

TEST(FolderChoosing, StartsInTheCurrentFolderOnlyWhenItIsAnExistingAbsoluteFolder) {
    // The process id keeps runs at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("zandrel-choose-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "file") << "x";
    EXPECT_EQ(folderToStartIn(folder.string(), "/home/me"), folder.string());
    // Each value fails in its own way: null, not a string, empty, relative, a regular file, a
    // missing path.
    for (const Json& current : {Json(), Json(42), Json(""), Json("relative/folder"), Json((folder / "file").string()), Json((folder / "gone").string())})
        EXPECT_EQ(folderToStartIn(current, "/home/me"), "/home/me") << current.dump();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zandrel
