#pragma once
// The automatic backups, for the page: `list` (last written first, with each one's counts), `read`
// (a backup the list names, by its name alone), `write` (the page's data as a kept backup, taken
// before an import or a restore replaces it), `discard_kept` (such a kept backup again, when the
// replacement it was taken for failed: only one that `write` made in this run), and `watch` (a
// channel on which the page hears of each daily backup written or failed). Files are read and
// written off the main thread.

#include "backup/backup_store.hpp"
#include "service.hpp"

#include <memory>
#include <set>
#include <string>

namespace zandrel {

class BackupService final : public Service {
public:
    explicit BackupService(std::string folder) : folder_(std::move(folder)) {}
    [[nodiscard]] std::string_view name() const noexcept override { return "backup"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;

    // Tells the page what became of a daily backup: {"event": "written", "name", "createdAt"} or
    // {"event": "failed", "reason"}.
    void report(const Result<backup::BackupFile>& outcome);

private:
    std::string folder_;
    std::shared_ptr<HostChannel> watcher_;
    std::set<std::string> keptThisRun_;
};

}  // namespace zandrel
