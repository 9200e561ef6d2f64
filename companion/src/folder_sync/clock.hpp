#pragma once
// A hybrid logical clock: wall time in milliseconds, a counter for changes within one millisecond
// or while the wall clock lags behind a time already seen, and the device id to break ties. Its
// stamps order all changes of all devices totally, and never go back on one device even when its
// wall clock does.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace companion::folder_sync {

struct Stamp {
    std::int64_t wall = 0;
    std::uint32_t counter = 0;
    std::string device;
    auto operator<=>(const Stamp&) const = default;
};

// Fixed-width hexadecimal, so that text order is clock order ("" sorts before every stamp).
std::string stampText(const Stamp& stamp);
std::optional<Stamp> parseStamp(std::string_view text);

// The stamp of a new change made now, after `last` (the newest stamp this device has made or seen).
Stamp tick(const Stamp& last, std::int64_t nowMs, const std::string& device);
// What this device has seen once it reads `remote`: a later change of its own will be after it.
Stamp received(const Stamp& last, const Stamp& remote);

std::int64_t wallClockMs();

}  // namespace companion::folder_sync
