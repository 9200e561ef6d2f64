#pragma once
// Desktop notifications raised by the page's reminders.

#include "service.hpp"

namespace zandrel {

class NotificationService final : public Service {
public:
    [[nodiscard]] std::string_view name() const noexcept override { return "notification"; }
};

}  // namespace zandrel
