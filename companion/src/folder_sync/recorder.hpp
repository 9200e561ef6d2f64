#pragma once
// Turns every change the store makes (the window's, REST's, MCP's) into operations for the folder,
// in the transaction of the change: each field that now differs from what the operations so far
// say becomes one operation, stamped by this device's clock, applied to the kept state and queued.
// Only while a sync folder is set.

#include "folder_sync/merge.hpp"
#include "store.hpp"

#include <functional>
#include <string>

namespace companion::folder_sync {

class Recorder : public ChangeObserver {
public:
    // `device` gives this device's id; asked only once something is to be recorded.
    Recorder(Store& store, MergeState& state, std::function<std::string()> device);

    void stored(Kind kind, const Json& record, bool madeAgain) override;
    void removed(Kind kind, long long id) override;
    void settingSaved(const std::string& key, const Json& value) override;
    // Records every difference between the store and the kept state: what changed while no folder
    // was set, or everything when a folder is joined for the first time.
    void recordAll();

private:
    bool enabled();
    // Records where the record differs from the kept state; true when it became a new record.
    bool recordChanges(const TableRule& table, const Json& record);
    // A record made again under the local id of a deleted one (an undo does so) is a new record, and
    // the records here that still name that id name it now: they are recorded again.
    void recordNamersOf(const TableRule& named, long long localId);
    void record(Op op);
    Store& store_;
    MergeState& state_;
    std::function<std::string()> device_;
};

}  // namespace companion::folder_sync
