/*
 * Passes the page's notifications to the desktop's notification service over the session bus and
 * answers its questions about permission. Both paths are asynchronous: a heap object goes along as
 * the callback's data, and the callback takes it back into a unique_ptr. notify sends and forgets,
 * so its commands resolve before anything is shown and the page hears of no failure.
 * whenServiceKnown instead holds the answer back until the service has replied or the attempt has
 * failed.
 */
#include "services/notification.hpp"

#include "identity.hpp"
#include "window_icon.hpp"

#include <memory>
#include <string>

namespace zandrel {

namespace {

// Asks, without blocking, whether a notification service answers on the session bus (running,
// or started on demand by the bus) and hands the answer to `done`.
void whenServiceKnown(std::function<void(bool)> done) {
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!bus) return (*done)(false);
            // The question has no effect on the desktop. A service silent for 2000 ms counts as
            // absent, so the page is not left waiting. Ownership of `done` passes on through
            // release(), and the inner callback deletes it.
            g_dbus_connection_call(
                bus, notificationsBusName, "/org/freedesktop/Notifications", notificationsBusName, "GetServerInformation", nullptr,
                G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                [](GObject* source, GAsyncResult* answered, gpointer data) {
                    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
                    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), answered, nullptr);
                    // Only whether a reply came matters; afterwards the pointer is compared with
                    // null and not followed.
                    if (answer) g_variant_unref(answer);
                    (*done)(answer != nullptr);
                },
                done.release());
            // The pending call holds its own reference to the connection, so this one can go
            // before the reply.
            g_object_unref(bus);
        },
        new std::function<void(bool)>(std::move(done)));
}

// A missing value or one that is not text gives an empty string, so a badly formed option does not
// stop the notification.
std::string textOf(const Json& options, const char* key) {
    auto value = options.find(key);
    return value != options.end() && value->is_string() ? value->get<std::string>() : "";
}

}  // namespace

void NotificationService::notify(const Json& options) {
    // Owns copies of the texts, since `options` is only borrowed and the bus arrives later. The
    // icon remains a view, so its pixels must outlive the pending message.
    struct Message {
        std::string summary;
        std::string body;
        std::span<const unsigned char> icon;
    };
    // Services that support body markup would read "R&D" or "<b>" in a task's title as markup.
    char* body = g_markup_escape_text(textOf(options, "body").c_str(), -1);
    auto* message = new Message{textOf(options, "title"), body, icon_};
    g_free(body);
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Message> message(static_cast<Message*>(data));
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!bus) return;
            GVariantBuilder hints;
            g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
            // The sizes sent below must match the array's length, so an icon of another size is
            // left out and the notification goes without it.
            if (message->icon.size() == windowIconBytes) {
                GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, message->icon.data(), message->icon.size(), 1);
                // Width, height, bytes per row, alpha, bits per sample and channels precede the
                // pixels. At 32 × 32 with 4 bytes a pixel, a row takes 128 bytes and the whole
                // image 4096.
                g_variant_builder_add(&hints, "{sv}", "image-data",
                                      g_variant_new("(iiibii@ay)", windowIconSize, windowIconSize, windowIconSize * 4, TRUE, 8, 4, pixels));
            }
            g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(std::string(identity::applicationId).c_str()));
            // Just the terminator: an empty list, so the notification offers no actions.
            const char* actions[] = {nullptr};
            // Shown without waiting for the service to display it; a missing daemon only means no notification.
            g_dbus_connection_call(bus, notificationsBusName, "/org/freedesktop/Notifications", notificationsBusName, "Notify",
                                   g_variant_new("(susss^as@a{sv}i)", std::string(identity::productName).c_str(), 0u, "",
                                                 message->summary.c_str(), message->body.c_str(), actions, g_variant_builder_end(&hints), -1),
                                   nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
            g_object_unref(bus);
        },
        message);
}

void NotificationService::call(std::string_view command, const Json& args, CommandCall call) {
    if (command == "notify" || command == "show") {
        // The options may sit under "options" or be the arguments themselves.
        notify(args.value("options", args));
        return call.resolve(nullptr);
    }
    if (command == "batch") {
        // A missing list is an empty batch, and entries that are not objects are passed over
        // without failing the rest.
        for (const auto& options : args.value("notifications", Json::array()))
            if (options.is_object()) notify(options);
        return call.resolve(nullptr);
    }
    if (command == "is_permission_granted") {
        // Copies only `resolve`, because an absent service is an answer here and not an error.
        return whenServiceKnown([resolve = call.resolve](bool present) { resolve(present); });
    }
    if (command == "request_permission" || command == "permission_state" || command == "check_permissions") {
        // Requesting asks the user nothing: it gives the same answer as querying the state.
        return whenServiceKnown([resolve = call.resolve](bool present) { resolve(present ? "granted" : "denied"); });
    }
    // Notifications shown on the desktop are the desktop's: there are no channels, listeners or
    // pending ones to manage, and the page never asks for them.
    if (command == "get_active" || command == "get_pending" || command == "list_channels") return call.resolve(Json::array());
    // Other commands succeed with null instead of being rejected.
    call.resolve(nullptr);
}

}  // namespace zandrel
