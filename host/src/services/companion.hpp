#pragma once
// The companion's id, for the page: `instance` answers the id kept in the data folder (made there
// when neither program has made it yet). The page syncs only with a server on its port that
// answers the same id in /api/status: its own data folder's companion.

#include "service.hpp"

#include <string>

namespace zandrel {

class CompanionService final : public Service {
public:
    explicit CompanionService(std::string folder) : folder_(std::move(folder)) {}
    [[nodiscard]] std::string_view name() const noexcept override { return "companion"; }
    void call(std::string_view command, const Json& args, CommandCall call) override;

private:
    std::string folder_;
    // The id never changes once made.
    std::string id_;
};

}  // namespace zandrel
