#include "page_view.hpp"

#include "assets.hpp"
#include "identity.hpp"
#include "language.hpp"
#include "navigation.hpp"
#include "painting.hpp"
#include "storage.hpp"

#include <exception>
#include <string>
#include <vector>

namespace zandrel {

std::string_view windowStartAddress() noexcept {
#ifdef ZANDREL_DEV_SERVER_URL
    return ZANDREL_DEV_SERVER_URL;
#else
    return "zandrel://localhost/";
#endif
}

std::string_view windowOrigin() noexcept {
#ifdef ZANDREL_DEV_SERVER_URL
    std::string_view address = ZANDREL_DEV_SERVER_URL;
    if (address.ends_with('/')) address.remove_suffix(1);
    return address;
#else
    return pageOrigin;
#endif
}

namespace {

void logAsset(LogLevel level, const std::string& message) {
    if (level == LogLevel::Debug) g_debug("%s", message.c_str());
    else g_critical("%s", message.c_str());
}

void finishWithError(WebKitURISchemeRequest* request, const std::string& message) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// Answers every request of the page's scheme from the compiled-in table; never from the file system.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) noexcept {
    try {
        const auto& table = *static_cast<const AssetTable*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        auto path = pagePathOf(uri ? uri : "");
        if (!path) return finishWithError(request, std::string("not an address of the page: ") + (uri ? uri : ""));
        auto asset = resolveAsset(table, *path, logAsset);
        if (!asset) return finishWithError(request, asset.error().message);

        auto* bytes = new std::vector<unsigned char>(std::move(asset.value().bytes));
        GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                                  [](gpointer owned) { delete static_cast<std::vector<unsigned char>*>(owned); },
                                                  bytes);
        auto stream = adoptGObject(g_memory_input_stream_new_from_bytes(body));
        auto size = static_cast<gint64>(g_bytes_get_size(body));
        g_bytes_unref(body);
        auto response = adoptGObject(webkit_uri_scheme_response_new(stream.get(), size));
        webkit_uri_scheme_response_set_content_type(response.get(), asset.value().contentType.c_str());
        webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    } catch (const std::exception& e) {
        finishWithError(request, e.what());
    } catch (...) {
        finishWithError(request, "the page's asset could not be served");
    }
}

void openInBrowser(const char* uri) {
    g_app_info_launch_default_for_uri_async(
        uri, nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) noexcept {
            GError* raw = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
                GErrorPtr error(raw);
                g_warning("could not open %s in the browser: %s", static_cast<char*>(data), error->message);
            }
            g_free(data);
        },
        g_strdup(uri));
}

// Every navigation is decided here: WebKit would allow whatever a handler leaves undecided.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) noexcept {
    try {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_mime_type_supported(response)) webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        NavigationAction how{type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, webkit_navigation_action_is_user_gesture(action) == TRUE};
        switch (decideNavigation(uri ? uri : "", how, windowOrigin())) {
        case NavigationDecision::Show:
            webkit_policy_decision_use(decision);
            break;
        case NavigationDecision::OpenInBrowser:
            webkit_policy_decision_ignore(decision);
            openInBrowser(uri);
            break;
        case NavigationDecision::Refuse:
            webkit_policy_decision_ignore(decision);
            g_debug("refused navigation to %s", uri ? uri : "(none)");
            break;
        }
    } catch (...) {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// New windows never open inside the application.
GtkWidget* onCreateWebView(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept {
    return nullptr;
}

// Tells the page, before its first script, whether the window is painted on a GPU or in software.
// In software the page is painted without compositing: a change then repaints only itself, where
// compositing would have the GL emulator compose the whole window again at every change (a pulse
// a few times a second cost a fifth of a core so).
void markPainting(WebKitWebView* view, WebKitSettings* settings) {
    bool never = webkit_settings_get_hardware_acceleration_policy(settings) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    auto painting = paintingOf(currentPaintingFacts(never));
    if (painting == Painting::Software) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_debug("the page is painted %s", painting == Painting::Software ? "in software" : "on a GPU");
    auto source = paintingScript(painting);
    auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                          nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
}

#ifdef ZANDREL_AUTOMATION
GtkWidget* onAutomationCreateWebView(WebKitAutomationSession*, gpointer view) noexcept {
    return GTK_WIDGET(view);
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) noexcept {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(identity::productName).c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), view);
}
#endif

}  // namespace

WebKitWebView* createPageView(const AppContext& context, bool automation) {
#ifndef ZANDREL_AUTOMATION
    automation = false;
#endif
    auto dirs = storageDirs(g_get_user_data_dir(), g_get_user_cache_dir());
    auto manager = adoptGObject(webkit_website_data_manager_new("base-data-directory", dirs.data.c_str(),
                                                                "base-cache-directory", dirs.cache.c_str(), nullptr));
    // The web context lives as long as the program; the view holds its own reference.
    auto webContext = adoptGObject(webkit_web_context_new_with_website_data_manager(manager.get()));
    // The window shows one local page and browses nothing: no memory cache for other pages.
    webkit_web_context_set_cache_model(webContext.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (!isUserLanguage(g_get_language_names()[0])) {
        const char* languages[] = {fallbackPageLanguage, nullptr};
        webkit_web_context_set_preferred_languages(webContext.get(), languages);
    }
    auto* security = webkit_web_context_get_security_manager(webContext.get());
    const std::string scheme(pageScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(webContext.get(), scheme.c_str(), onSchemeRequest,
                                           const_cast<AssetTable*>(&context.assets), nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext.get(),
                                              "is-controlled-by-automation", automation, nullptr));
    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, context.window.developerTools);
    // A page left for another (the full reload after clearing or seeding) must end, not wait in
    // the back-forward cache: a suspended page keeps its IndexedDB transactions open, and every
    // later write to the same tables would wait behind them for good.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    markPainting(view, settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(onCreateWebView), nullptr);
#ifdef ZANDREL_AUTOMATION
    if (automation) {
        webkit_web_context_set_automation_allowed(webContext.get(), TRUE);
        g_signal_connect(webContext.get(), "automation-started", G_CALLBACK(onAutomationStarted), view);
    }
#endif
    return view;
}

}  // namespace zandrel
