/*
 * Carries commands from the page to the native services and the answers back. The constructor
 * installs the script and connects two signals; from then on onMessage checks the sender, and
 * dispatch parses the request, asks the permission table and hands the call to the service of that
 * name. The service answers through callbacks that share one Reply, at once or later, and may open
 * channels whose messages go out through deliver. Signals and channels hold a plain pointer to the
 * bridge, so it must outlive them.
 */
#include "bridge/page_bridge.hpp"

#include "bridge/permissions.hpp"
#include "navigation.hpp"

#include <algorithm>
#include <exception>
#include <memory>

namespace zandrel {

namespace {

constexpr const char* handlerName = "zandrel";

// Answers one script message exactly once, whoever ends up answering it.
class Reply {
public:
    // Takes references of its own to both objects, because a service may answer long after the
    // signal handler has returned.
    Reply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    // Runs once the last callback sharing this Reply is gone, so a service that drops its
    // callbacks unanswered still ends the page's wait with an error.
    ~Reply() {
        if (reply_) webkit_script_message_reply_return_error_message(reply_, "the command gave no answer");
        release();
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void resolve(const Json& value) {
        // release clears reply_, so after the first answer a further resolve or reject stops here.
        if (!reply_) return;
        // Made before the reply is used: dump throws on invalid UTF-8, and onMessage can then
        // still reject a call that is being answered inside it.
        auto text = value.dump();
        auto answer = adoptGObject(jsc_value_new_string(context_, text.c_str()));
        webkit_script_message_reply_return_value(reply_, answer.get());
        release();
    }
    void reject(const std::string& message) {
        if (!reply_) return;
        webkit_script_message_reply_return_error_message(reply_, message.c_str());
        release();
    }

private:
    void release() {
        if (reply_) webkit_script_message_reply_unref(reply_);
        if (context_) g_object_unref(context_);
        reply_ = nullptr;
        context_ = nullptr;
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

}  // namespace

PageBridge::PageBridge(WebKitWebView* view, std::string origin, std::vector<Service*> services)
    : view_(view), origin_(std::move(origin)), services_(std::move(services)) {
    auto* manager = webkit_web_view_get_user_content_manager(view_);
    const std::string pattern = origin_ + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    // Injection at document start puts the bridge in place before the page's own scripts run.
    auto* script = webkit_user_script_new(pageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handlerName, nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::zandrel", G_CALLBACK(onMessage), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
}

void PageBridge::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
    // Counted at the commit, when the new document replaces the old one; at the start of a load
    // the old page is still there and its channels still count.
    if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<PageBridge*>(self)->generation_;
}

gboolean PageBridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw, gpointer data) noexcept {
    auto* self = static_cast<PageBridge*>(data);
    auto reply = std::make_shared<Reply>(raw, jsc_value_get_context(value));
    try {
        // The message handler does not say which page sent it: only our own page is ever
        // shown in the window, and it is checked again here.
        const char* uri = webkit_web_view_get_uri(self->view_);
        if (!uri || !isOwnAddress(uri, self->origin_) || !jsc_value_is_string(value)) {
            reply->reject("command not allowed");
            return TRUE;
        }
        char* text = jsc_value_to_string(value);
        std::string message(text ? text : "");
        g_free(text);
        // Taken now and copied into the channels, so one opened later by a slow service still
        // belongs to the page that sent this command.
        unsigned generation = self->generation_;
        self->dispatch(message, CommandCall{
            [reply](Json answer) { reply->resolve(answer); },
            [reply](std::string error) { reply->reject(error); },
            [self, generation](const Json& argument) -> std::shared_ptr<HostChannel> {
                // An argument that is no channel marker gives the service a null pointer, not an
                // exception.
                auto id = channelIdOf(argument);
                if (!id) return nullptr;
                return std::make_shared<HostChannel>(*id, [self, generation](long long channel, const Json& m) {
                    self->deliver(generation, channel, m);
                });
            },
        });
    } catch (const std::exception& e) {
        // An exception must not leave this noexcept function, which GLib calls. If the command was
        // answered before the throw, this does nothing.
        reply->reject(e.what());
    }
    return TRUE;
}

void PageBridge::dispatch(const std::string& message, CommandCall call) {
    // With exceptions switched off, malformed text gives a discarded value, which fails the object
    // test below.
    Json request = Json::parse(message, nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
        return call.reject("malformed command message");
    const auto identifier = request["cmd"].get<std::string>();
    if (!isGranted(identifier)) return call.reject(notAllowedMessage(identifier));
    auto id = parseCommandId(identifier);
    // id holds a value here, since isGranted has parsed the same identifier. A granted command
    // whose service was not passed to the constructor gets the same refusal as an unknown one.
    auto service = std::ranges::find_if(services_, [&](Service* s) { return s->name() == id->service; });
    if (service == services_.end()) return call.reject(notAllowedMessage(identifier));
    // Missing arguments count as an empty object, but an explicit null is kept and refused below.
    Json args = request.value("args", Json::object());
    if (!args.is_object()) return call.reject("the arguments of " + identifier + " are not an object");
    (*service)->call(id->command, args, std::move(call));
}

void PageBridge::deliver(unsigned generation, long long channelId, const Json& message) {
    const char* uri = webkit_web_view_get_uri(view_);
    // A channel opened at generation 3 falls silent once a reload makes it 4, so its number cannot
    // reach a channel of the new page.
    if (generation != generation_ || !uri || !isOwnAddress(uri, origin_)) return;
    // The message is written into the script as a JavaScript literal. Invalid UTF-8 is replaced
    // instead of throwing, and the test in front makes the call harmless where the bridge is
    // absent.
    auto script = "window.__ZANDREL_BRIDGE__ && window.__ZANDREL_BRIDGE__.deliver(" + std::to_string(channelId) + ", " +
                  message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace zandrel
