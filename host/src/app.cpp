#include "app.hpp"

#include "backup/backup_schedule.hpp"
#include "bridge/page_bridge.hpp"
#include "data_folder.hpp"
#include "display_loss.hpp"
#include "file_size_signal.hpp"
#include "identity.hpp"
#include "instance.hpp"
#include "page_view.hpp"
#include "services/backups.hpp"
#include "services/companion.hpp"
#include "services/file_save.hpp"
#include "services/notification.hpp"
#include "services/presence.hpp"
#include "services/shell.hpp"
#include "storage.hpp"

#include <glib-unix.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace zandrel {

ApplicationBuilder& ApplicationBuilder::plugin(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
    return *this;
}

std::vector<std::string_view> ApplicationBuilder::serviceNames() const {
    std::vector<std::string_view> names;
    for (const auto& service : services_) names.push_back(service->name());
    return names;
}

namespace {

[[noreturn]] void failToRun(const std::string& error) {
    std::fprintf(stderr, "failed to run the application: %s\n", error.c_str());
    std::exit(101);
}

GtkWidget* createMainWindow(const AppContext& context, WebKitWebView* view) {
    const auto& config = context.window;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_role(GTK_WINDOW(window), std::string(config.label).c_str());
    gtk_window_set_title(GTK_WINDOW(window), std::string(config.title).c_str());
    // The default size of a GTK window is its inner size; the window manager places it.
    gtk_window_set_default_size(GTK_WINDOW(window), config.innerWidth, config.innerHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), config.decorated);
    auto icon = adoptGObject(gdk_pixbuf_new_from_data(context.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, windowIconSize,
                                                      windowIconSize, windowIconSize * 4, nullptr, nullptr));
    gtk_window_set_icon(GTK_WINDOW(window), icon.get());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

// The lock of the data folder, or the end of this start: a program already runs there, and is
// asked to bring its window to the front. Test builds driven by WebDriver wait for the lock
// instead, since each test's window may start while the last one is still closing.
std::unique_ptr<InstanceLock> claimInstance(const std::string& folder, bool automation) {
    auto lock = InstanceLock::tryAcquire(folder);
    for (auto waited = std::chrono::milliseconds(0); !lock && automation && waited < std::chrono::seconds(60);
         waited += std::chrono::milliseconds(100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock = InstanceLock::tryAcquire(folder);
    }
    if (lock) return lock;
    bool presented = askRunningInstanceToPresent(folder);
    std::fprintf(stderr, presented ? "%s is already running: its window is brought to the front.\n"
                                   : "%s is already running; its window did not answer.\n",
                 std::string(identity::productName).c_str());
    std::exit(0);
}

// Ending the program: closing the window, SIGTERM (a logout) and SIGINT end it once the page's
// data is backed up, or the backup has failed or was given up (the page has a fixed time to
// answer). The window stays until then, so its page keeps running. Losing the display ends it the
// same way, without touching the window again. WebKit closing the view (the end of a WebDriver
// session) ends it at once.
struct Ending {
    GtkWidget* window;
    BackupSchedule* backups;
    bool started = false;
    bool displayLost = false;

    void begin() {
        if (started) return;
        started = true;
        backups->takeNow([this] {
            if (displayLost) gtk_main_quit();
            else gtk_widget_destroy(window);
        });
    }
    void loseDisplay() {
        displayLost = true;
        begin();
    }
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
        static_cast<Ending*>(self)->begin();
        return TRUE;
    }
    static gboolean onSignal(gpointer self) noexcept {
        static_cast<Ending*>(self)->begin();
        return G_SOURCE_CONTINUE;
    }
};

template <typename T>
T* findService(const std::vector<std::unique_ptr<Service>>& services) {
    for (const auto& service : services)
        if (auto* found = dynamic_cast<T*>(service.get())) return found;
    return nullptr;
}

}  // namespace

void ApplicationBuilder::run(const AppContext& context, bool automation) {
    const std::string applicationId(identity::applicationId);
    g_set_prgname(applicationId.c_str());
    g_set_application_name(std::string(identity::productName).c_str());
    surviveFileSizeLimit();
    const auto dirs = storageDirs(g_get_user_data_dir(), g_get_user_cache_dir());
    // The folder holds every record of this user: for this user alone, whichever program made it.
    if (auto error = data_folder::secureFolder(dirs.data); !error.empty()) g_warning("%s", error.c_str());
    // The companion's id is made now unless the companion made it first, so that both always
    // name the same one.
    if (std::string error; data_folder::companionId(dirs.data, error).empty()) g_warning("the companion's id: %s", error.c_str());
    auto instance = claimInstance(dirs.data, automation);
    // This program holds the lock: a temporary file in the folder is from a write that never ended.
    for (const auto& name : backup::removeUnfinishedWrites(dirs.backups)) g_message("removed the unfinished backup %s", name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) failToRun("the desktop toolkit could not be initialised (no display?)");

    WebKitWebView* view = createPageView(context, automation);
    std::vector<Service*> services;
    for (auto& service : services_) services.push_back(service.get());
    PageBridge bridge(view, std::string(windowOrigin()), std::move(services));
    GtkWidget* window = createMainWindow(context, view);
    auto* backupService = findService<BackupService>(services_);
    BackupSchedule backups(view, dirs.backups, [backupService](const Result<backup::BackupFile>& outcome) {
        if (backupService) backupService->report(outcome);
    });
    Ending ending{window, &backups};
    g_signal_connect(window, "delete-event", G_CALLBACK(Ending::onDelete), &ending);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    g_unix_signal_add(SIGTERM, Ending::onSignal, &ending);
    g_unix_signal_add(SIGINT, Ending::onSignal, &ending);
    watchDisplayLoss(gtk_widget_get_display(window), [&ending] { ending.loseDisplay(); });
#ifdef ZANDREL_AUTOMATION
    // Test builds: SIGUSR1 runs the daily backup's check now rather than within the hour.
    g_unix_signal_add(SIGUSR1, [](gpointer schedule) noexcept -> gboolean {
        static_cast<BackupSchedule*>(schedule)->checkDaily();
        return G_SOURCE_CONTINUE;
    }, &backups);
#endif
    instance->listen([window] { gtk_window_present(GTK_WINDOW(window)); });
    webkit_web_view_load_uri(view, std::string(windowStartAddress()).c_str());
    gtk_widget_show_all(window);
    gtk_main();

    for (auto& service : services_) service->shutdown();
    instance.reset();
    if (ending.displayLost) {
        // Nothing may touch the dead display again, exit handlers included.
        std::fflush(nullptr);
        _exit(1);
    }
    std::exit(0);
}

AppContext buildGeneratedContext() {
    return buildContext(embeddedAssets(), defaultWindowIcon());
}

ApplicationBuilder defaultBuilder() {
    ApplicationBuilder builder;
    builder.plugin(std::make_unique<ShellService>());
    builder.plugin(std::make_unique<NotificationService>(defaultWindowIcon()));
    builder.plugin(std::make_unique<FileService>());
    const auto dirs = storageDirs(g_get_user_data_dir(), g_get_user_cache_dir());
    builder.plugin(std::make_unique<BackupService>(dirs.backups));
    builder.plugin(std::make_unique<CompanionService>(dirs.data));
    builder.plugin(std::make_unique<PresenceService>());
    return builder;
}

void runApplication(bool automation) {
    ApplicationBuilder builder = defaultBuilder();
    AppContext context = buildContextOnThread(buildGeneratedContext);
    builder.run(context, automation);
}

}  // namespace zandrel
