#include "mcp/stdio.hpp"

#include "mcp/protocol.hpp"

#include <istream>
#include <ostream>
#include <string>

namespace companion::mcp {

void serveLines(Store& store, std::istream& in, std::ostream& out) {
    Protocol protocol(store, true);
    std::string line;
    while (std::getline(in, line)) {
        Reply reply = protocol.handleText(line);
        if (!reply.message) continue;
        out << reply.message->dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        out.flush();
        if (!out) return;
    }
}

}  // namespace companion::mcp
