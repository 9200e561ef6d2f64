#pragma once
// What the sync keeps beside the data in the companion's SQLite file, all changed inside the
// transactions of the changes themselves: its settings (the folder, the last sync, the last error),
// this device's clock, and the queue of operations not yet written to the folder. An operation
// enters the queue in the transaction of its change and leaves it only once it is in the folder
// and fsynced, so a crash between the two loses nothing (it is written again: applying it twice
// changes nothing).

#include "folder_sync/clock.hpp"
#include "store.hpp"

#include <string>
#include <vector>

namespace companion::folder_sync {

void createJournalTables(Store& store);

std::string meta(Store& store, const std::string& key);
void setMeta(Store& store, const std::string& key, const std::string& value);

// A stamp for a new change of this device, after every stamp it has made or seen.
Stamp nextStamp(Store& store, const std::string& device);
// Notes a stamp read from another device.
void sawStamp(Store& store, const Stamp& stamp);

void enqueue(Store& store, const std::string& line);
struct QueuedLines {
    long long last = 0;
    std::vector<std::string> lines;
};
QueuedLines queuedLines(Store& store, std::size_t limit);
void dropQueuedUpTo(Store& store, long long sequence);

}  // namespace companion::folder_sync
