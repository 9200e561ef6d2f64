#pragma once
// Child processes: the page starts and stops the companion server through this service.

#include "service.hpp"

namespace zandrel {

class ShellService final : public Service {
public:
    [[nodiscard]] std::string_view name() const noexcept override { return "shell"; }
};

}  // namespace zandrel
