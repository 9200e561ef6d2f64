#pragma once
// The user's presence, for the page: `watch` (a channel on which the page hears when the user went
// idle, locked the screen or the machine went to sleep, when they came back, and which idle source
// answers), `configure` ({idleMinutes, timersRunning}: the idle threshold, 0 for none, and whether
// the sleep inhibitor is wanted), and `noted` (the page has stored a sleep's start).

#include "service.hpp"
#include "services/idle_monitor.hpp"
#include "services/sleep_watch.hpp"

#include <memory>

namespace zandrel {

class PresenceService final : public Service {
public:
    PresenceService();
    [[nodiscard]] std::string_view name() const noexcept override { return "presence"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;
    void shutdown() noexcept override;

private:
    void tell(Json message);

    std::shared_ptr<HostChannel> watcher_;
    std::unique_ptr<IdleMonitor> idle_;
    std::unique_ptr<SleepWatch> sleep_;
};

}  // namespace zandrel
