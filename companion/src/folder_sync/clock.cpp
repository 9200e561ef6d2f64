/*
 * Makes stamps and turns them into text and back, without keeping any state: the caller holds the
 * newest stamp, passes it to tick or received, and keeps what comes back.
 */
#include "folder_sync/clock.hpp"

#include <chrono>
#include <cstdio>

namespace companion::folder_sync {

std::string stampText(const Stamp& stamp) {
    char text[32];
    std::snprintf(text, sizeof text, "%012llx.%06x.", static_cast<unsigned long long>(stamp.wall), stamp.counter);
    return text + stamp.device;
}

std::optional<Stamp> parseStamp(std::string_view text) {
    // 12 digits, a dot, 6 digits, a dot and at least one character of device id make 21.
    if (text.size() < 21 || text[12] != '.' || text[19] != '.') return std::nullopt;
    auto hex = [](std::string_view digits, auto& out) {
        unsigned long long value = 0;
        for (char c : digits) {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out = static_cast<std::remove_reference_t<decltype(out)>>(value);
        return true;
    };
    Stamp stamp;
    if (!hex(text.substr(0, 12), stamp.wall) || !hex(text.substr(13, 6), stamp.counter)) return std::nullopt;
    stamp.device = std::string(text.substr(20));
    return stamp;
}

// After wall 1000 with counter 2, a clock showing 1005 gives (1005, 0), while 1000 or 990 gives
// (1000, 3).
Stamp tick(const Stamp& last, std::int64_t nowMs, const std::string& device) {
    if (nowMs > last.wall) return {nowMs, 0, device};
    return {last.wall, last.counter + 1, device};
}

Stamp received(const Stamp& last, const Stamp& remote) {
    // The time is the remote's but the device id stays this one's.
    return remote > last ? Stamp{remote.wall, remote.counter, last.device} : last;
}

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace companion::folder_sync
