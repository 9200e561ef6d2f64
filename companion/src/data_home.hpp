#pragma once
// Readies the folder of the store before the store opens it: the data folder the window shares is
// made private (0700), the database's files are made 0600 (SQLite gives its -wal and -shm files the
// database's mode), and the companion's id is read or made there.

#include <string>

namespace companion {

struct DataHome {
    // The companion's id, answered in /api/status; empty when it could not be had.
    std::string instanceId;
    // What could not be done, for the log; the store may still work.
    std::string warning;
};

// `shared` is true for the data folder the window uses: an existing one is tightened too. A folder
// named with --database is made private when new and otherwise left as its owner keeps it. Throws
// when the folder can neither be found nor made.
DataHome prepareDataHome(const std::string& database, bool shared);

}  // namespace companion
