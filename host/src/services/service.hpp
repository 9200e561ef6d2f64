#pragma once
// A native service that the page may call. Services are registered before the context is built
// and shut down, in the same order, when the application ends.

#include <string_view>

namespace zandrel {

class Service {
public:
    virtual ~Service() = default;
    [[nodiscard]] virtual std::string_view name() const noexcept = 0;
    // Called once when the event loop has finished.
    virtual void shutdown() noexcept {}
};

}  // namespace zandrel
