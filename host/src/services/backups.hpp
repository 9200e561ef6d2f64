#pragma once
// The automatic backups, for the page: `list` (newest first, with each one's counts), `read` (a
// backup the list names, by its name alone) and `write` (the page's data as a kept backup, taken
// before an import or a restore replaces it). Files are read and written off the main thread.

#include "service.hpp"

#include <string>

namespace zandrel {

class BackupService final : public Service {
public:
    explicit BackupService(std::string folder) : folder_(std::move(folder)) {}
    [[nodiscard]] std::string_view name() const noexcept override { return "backup"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;

private:
    std::string folder_;
};

}  // namespace zandrel
