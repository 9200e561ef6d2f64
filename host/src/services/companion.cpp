/*
 * Answers `instance` from id_, filled on first use; a failed attempt leaves it empty, so the next
 * call tries again.
 */
#include "services/companion.hpp"

#include "data_folder.hpp"

namespace zandrel {

void CompanionService::call(std::string_view command, const Json&, CommandCall call) {
    if (command != "instance") return call.reject("unknown command " + std::string(command));
    if (id_.empty()) {
        std::string error;
        id_ = data_folder::companionId(folder_, error);
        if (id_.empty()) return call.reject("the companion's id is unreadable: " + error);
    }
    call.resolve(id_);
}

}  // namespace zandrel
