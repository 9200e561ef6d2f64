/*
 * Joins the idle monitor and the sleep watch into one stream of events on the page's channel. The
 * handlers given to both in the constructor turn a report into a small JSON message for tell,
 * which drops it while no page is watching. The page's commands go the other way: they set the
 * channel, the idle threshold and the state of the sleep watch.
 */
#include "services/presence.hpp"

#include <ctime>

namespace zandrel {

namespace {

// ISO 8601 in UTC with milliseconds, from microseconds of the wall clock.
std::string isoTime(std::int64_t micros) {
    // 1500000 µs give 1 whole second here and 1500 % 1000 = 500 below, so the text is
    // "1970-01-01T00:00:01.500Z".
    std::time_t seconds = micros / 1'000'000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>((micros / 1000) % 1000));
    return text;
}

}  // namespace

PresenceService::PresenceService()
    : idle_(std::make_unique<IdleMonitor>(IdleMonitor::Handlers{
          .available = [this](IdleSource source) { tell({{"event", "availability"}, {"source", idleSourceName(source)}}); },
          .idle = [this](std::int64_t since) { tell({{"event", "idle"}, {"since", isoTime(since)}}); },
          .active = [this] { tell({{"event", "active"}}); },
      })),
      sleep_(std::make_unique<SleepWatch>(SleepWatch::Handlers{
          .sleep = [this](std::int64_t at) { tell({{"event", "sleep"}, {"at", isoTime(at)}}); },
          .wake = [this] { tell({{"event", "wake"}}); },
          .lock = [this](std::int64_t at) { tell({{"event", "lock"}, {"at", isoTime(at)}}); },
          .unlock = [this] { tell({{"event", "unlock"}}); },
      })) {}

void PresenceService::tell(Json message) {
    if (watcher_) watcher_->send(std::move(message));
}

void PresenceService::call(std::string_view command, const Json& args, CommandCall call) {
    if (command == "watch") {
        auto channel = call.channel(args.value("onEvent", Json()));
        if (!channel) return call.reject("watch needs a channel for the presence events");
        // One page listens at a time: the latest to ask (a reload asks again).
        watcher_ = std::move(channel);
        // A page that starts to watch after the probe has missed its event, so the result is
        // repeated; before that, the monitor's own event will bring it.
        if (idle_->probed()) tell({{"event", "availability"}, {"source", idleSourceName(idle_->source())}});
        sleep_->start();
        return call.resolve(nullptr);
    }
    if (command == "configure") {
        auto minutes = args.find("idleMinutes");
        auto running = args.find("timersRunning");
        // Compared in 64 bits before the narrowing below, where 4294967301 would turn into 5.
        // Negative numbers and fractions are not unsigned and fail as well.
        if (minutes == args.end() || !minutes->is_number_unsigned() || minutes->get<std::uint64_t>() > 1440)
            return call.reject("configure needs idleMinutes, a whole number from 0 to 1440");
        if (running == args.end() || !running->is_boolean()) return call.reject("configure needs timersRunning, true or false");
        // Both arguments have been checked by now, so a rejected call changes neither setting.
        idle_->setThreshold(minutes->get<std::uint32_t>());
        sleep_->setTimersRunning(running->get<bool>());
        return call.resolve(nullptr);
    }
    if (command == "noted") {
        sleep_->noted();
        return call.resolve(nullptr);
    }
    call.reject("unknown command " + std::string(command));
}

void PresenceService::shutdown() noexcept {
    // Dropped first, so that nothing reported while the two sources are torn down reaches the
    // page. They are null afterwards, so no command may follow.
    watcher_.reset();
    sleep_.reset();
    idle_.reset();
}

}  // namespace zandrel
