#pragma once
// Child processes: the page starts and stops the companion server through this service. Output is
// read line by line off the main thread and reaches the page, in order, on the spawn's channel.

#include "glib_glue.hpp"
#include "service.hpp"

#include <map>
#include <memory>

namespace zandrel {

class ShellService final : public Service {
public:
    [[nodiscard]] std::string_view name() const noexcept override { return "shell"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;
    // Ends every child still kept.
    void shutdown() noexcept override;

    struct Child;

private:
    void spawn(const Json& args, CommandCall& call);
    void kill(const Json& args, CommandCall& call);
    void writeStdin(const Json& args, CommandCall& call);

    std::map<int, std::shared_ptr<Child>> children_;
};

}  // namespace zandrel
