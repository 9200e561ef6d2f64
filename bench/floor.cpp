// The floor of the start-up benchmark: a bare WebKitGTK window that loads a one-line page from a
// custom scheme, with the same first-frame mark and the same WebDriver hook as the real program.
// Built with FLOOR_WITHOUT_COMPOSITING it paints without compositing, as the program does where it
// paints in software.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

const char page[] =
    "<!doctype html><title>floor</title><script>requestAnimationFrame(() => setTimeout(() => "
    "performance.mark('zandrel:first-frame')))</script><p>floor</p>";

void onRequest(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(page, std::strlen(page), nullptr);
    webkit_uri_scheme_request_finish(request, stream, std::strlen(page), "text/html");
    g_object_unref(stream);
}

GtkWidget* onCreateWebView(WebKitAutomationSession*, gpointer view) { return GTK_WIDGET(view); }

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "floor");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), view);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "floor");
    webkit_web_context_register_uri_scheme(context, "floor", onRequest, nullptr, nullptr);
    WebKitWebView* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", TRUE, nullptr));
#ifdef FLOOR_WITHOUT_COMPOSITING
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#endif
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), view);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    webkit_web_view_load_uri(view, "floor://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
}
