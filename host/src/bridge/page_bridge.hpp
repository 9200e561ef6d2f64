#pragma once
// Connects the page of the window `main` to the native services: installs the bridge script into
// the top frame, answers `invoke` calls through the permission table, and carries channel
// messages back to the page.

#include "glib_glue.hpp"
#include "services/service.hpp"

#include <string>
#include <vector>

namespace zandrel {

// The bridge's script, compiled in.
extern const char* const pageBridgeScript;

class PageBridge {
public:
    // `origin` is the only origin whose page may call; `services` outlive the bridge.
    PageBridge(WebKitWebView* view, std::string origin, std::vector<Service*> services);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

private:
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) noexcept;
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
    void dispatch(const std::string& message, CommandCall call);
    void deliver(unsigned generation, long long channelId, const Json& message);

    WebKitWebView* view_;
    std::string origin_;
    std::vector<Service*> services_;
    // Counts the page loads: channels belong to the page that made them, never to a later one.
    unsigned generation_ = 0;
};

}  // namespace zandrel
