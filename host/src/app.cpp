#include "app.hpp"

#include "bridge/page_bridge.hpp"
#include "identity.hpp"
#include "page_view.hpp"
#include "services/file_save.hpp"
#include "services/notification.hpp"
#include "services/shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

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
    // WebKit asks to close the view (for example when a WebDriver session ends): close the window.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    return window;
}

}  // namespace

void ApplicationBuilder::run(const AppContext& context, bool automation) {
    const std::string applicationId(identity::applicationId);
    g_set_prgname(applicationId.c_str());
    g_set_application_name(std::string(identity::productName).c_str());
    if (!gtk_init_check(nullptr, nullptr)) failToRun("the desktop toolkit could not be initialised (no display?)");

    WebKitWebView* view = createPageView(context, automation);
    std::vector<Service*> services;
    for (auto& service : services_) services.push_back(service.get());
    PageBridge bridge(view, std::string(windowOrigin()), std::move(services));
    GtkWidget* window = createMainWindow(context, view);
    webkit_web_view_load_uri(view, std::string(windowStartAddress()).c_str());
    gtk_widget_show_all(window);
    gtk_main();

    for (auto& service : services_) service->shutdown();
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
    return builder;
}

void runApplication(bool automation) {
    ApplicationBuilder builder = defaultBuilder();
    AppContext context = buildContextOnThread(buildGeneratedContext);
    builder.run(context, automation);
}

}  // namespace zandrel
