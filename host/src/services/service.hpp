#pragma once
// A native service that the page may call through its bridge. Services are registered before the
// context is built and shut down, in the same order, when the application ends.

#include "bridge/channel.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zandrel {

using Json = nlohmann::json;

// One call of a command: answer it exactly once, with a JSON value or an error text.
struct CommandCall {
    std::function<void(Json)> resolve;
    std::function<void(std::string)> reject;
    // The page's channel that an argument names ("__CHANNEL__:<n>"); nothing for any other value.
    std::function<std::shared_ptr<HostChannel>(const Json&)> channel;
};

class Service {
public:
    virtual ~Service() = default;
    [[nodiscard]] virtual std::string_view name() const noexcept = 0;
    // Runs `command` (granted by the permission table) with the page's arguments.
    virtual void call(std::string_view command, const Json& args, CommandCall call) = 0;
    // Called once when the event loop has finished.
    virtual void shutdown() noexcept {}
};

}  // namespace zandrel
