// zandrel-mcp: the companion server of Zandrel. See --help.
#include "data_home.hpp"
#include "folder_sync/routes.hpp"
#include "mcp/stdio.hpp"
#include "options.hpp"
#include "server.hpp"
#include "store.hpp"

#include <glib-unix.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace companion;
    // Everything this process makes (the folder, the database and its -wal and -shm) is its user's alone.
    umask(077);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Development builds of the window load the page from another origin; they name it here.
    if (const char* origin = std::getenv("ZANDREL_ALLOW_ORIGIN"); origin && *origin) {
        args.emplace_back("--allow-origin");
        args.emplace_back(origin);
    }
    auto parsed = parseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "zandrel-mcp: %s\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::fputs(helpText, stdout);
        return 0;
    }
    std::string database = options.databasePath.empty()
                               ? std::string(g_get_user_data_dir()) + "/com.orvenhal.zandrel/companion.sqlite"
                               : options.databasePath;
    try {
        DataHome home = prepareDataHome(database, options.databasePath.empty());
        if (!home.warning.empty()) std::fprintf(stderr, "zandrel-mcp: %s\n", home.warning.c_str());
        Store store(database);
        // Every process that changes the store records its changes for the sync folder.
        folder_sync::FolderSync sync(store, std::filesystem::path(database).parent_path());
        if (!options.httpOnly) {
            // An assistant started this process: MCP on standard input and output. Its changes go
            // into the same store, where the HTTP server the window runs finds and announces them.
            std::signal(SIGPIPE, SIG_IGN);
            std::ios::sync_with_stdio(false);
            std::fprintf(stderr, "zandrel-mcp: serving MCP on standard input (data in %s)\n", database.c_str());
            mcp::serveLines(store, std::cin, std::cout);
            return 0;
        }
        // Without its id the window could not tell this server from another program's.
        if (home.instanceId.empty()) {
            std::fprintf(stderr, "zandrel-mcp: no id of its own in the data folder; not serving\n");
            return 1;
        }
        Server server(store, options, home.instanceId);
        if (!options.syncFolder.empty()) {
            if (auto problem = sync.join(options.syncFolder); !problem.empty()) {
                std::fprintf(stderr, "zandrel-mcp: %s: %s\n", problem.c_str(), options.syncFolder.c_str());
                return 1;
            }
        }
        folder_sync::FolderWatcher watcher(sync, [&](const std::vector<Event>& events) {
            for (const auto& event : events) server.announce(event);
        });
        server.addRoutes([&](const Request& request) { return folder_sync::syncFolderRoute(sync, watcher, request); });
        std::string error;
        if (!server.listen(error)) {
            std::fprintf(stderr, "zandrel-mcp: cannot listen on 127.0.0.1:%d: %s\n", options.port, error.c_str());
            return 1;
        }
        std::printf("zandrel-mcp: serving http://localhost:%d (data in %s)\n", options.port, database.c_str());
        std::fflush(stdout);
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        auto quit = +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        };
        g_unix_signal_add(SIGTERM, quit, loop);
        g_unix_signal_add(SIGINT, quit, loop);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zandrel-mcp: %s\n", e.what());
        return 1;
    }
    return 0;
}
