#pragma once
// Desktop notifications raised by the page's reminders, shown through the freedesktop
// Notifications service on the session bus. "Permission" on a desktop means that such a service
// is there to show them: granted when one answers on the bus, denied when none does. Without a
// session bus or a notification daemon nothing is shown and nothing fails.

#include "glib_glue.hpp"
#include "service.hpp"

#include <span>

namespace zandrel {

class NotificationService final : public Service {
public:
    // `icon`: 32 × 32 RGBA pixels, sent with every notification as its image.
    explicit NotificationService(std::span<const unsigned char> icon) : icon_(icon) {}
    [[nodiscard]] std::string_view name() const noexcept override { return "notification"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;

private:
    void notify(const Json& options);
    std::span<const unsigned char> icon_;
};

// The name a notification service owns on the session bus.
inline constexpr const char* notificationsBusName = "org.freedesktop.Notifications";

}  // namespace zandrel
