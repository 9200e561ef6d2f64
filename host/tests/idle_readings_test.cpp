#include "services/idle_monitor.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zandrel {
namespace {

using Change = IdleReadings::Change;

// Readings 10 s apart of the idle time, in seconds, with a threshold of one minute.
std::vector<Change> changes(std::initializer_list<std::uint64_t> seconds, std::uint64_t thresholdMs = 60'000) {
    IdleReadings readings;
    std::vector<Change> seen;
    for (auto s : seconds) seen.push_back(readings.read(s * 1000, thresholdMs));
    return seen;
}

TEST(IdleReadings, TellsIdleOnceAtTheThresholdAndActiveWhenTheIdleTimeFalls) {
    EXPECT_EQ(changes({10, 50, 60, 70, 80, 3, 13}),
              (std::vector{Change::none, Change::none, Change::idle, Change::none, Change::none, Change::active, Change::none}));
    // Input between two readings, and idle again at once: the fall alone says so.
    EXPECT_EQ(changes({70, 75, 62}), (std::vector{Change::idle, Change::none, Change::active}));
    // Input before the threshold is nothing to tell.
    EXPECT_EQ(changes({50, 5, 40}), (std::vector{Change::none, Change::none, Change::none}));
    // No threshold: never idle.
    EXPECT_EQ(changes({600, 6000}, 0), (std::vector{Change::none, Change::none}));
}

}  // namespace
}  // namespace zandrel
