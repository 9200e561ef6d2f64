// libFuzzer target: any line an MCP client may send on standard input. The server may refuse it,
// but it must never crash, never answer an internal error (a path nobody foresaw), and always
// answer with something it can write as one line of JSON.

#include "mcp/protocol.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

companion::Store& store() {
    static companion::Store instance(":memory:");
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    static companion::mcp::Protocol protocol(store(), true);
    static unsigned count = 0;
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (line.find('\n') != std::string_view::npos) return -1;
    // Keep the database small, and start again now and then from nothing.
    if (++count % 2000 == 0)
        for (auto kind :
             {companion::Kind::Task, companion::Kind::Project, companion::Kind::Session, companion::Kind::Activity})
            store().clear(kind);

    auto reply = protocol.handleText(line);
    if (!reply.message) return 0;
    const auto& error = reply.message->value("error", companion::Json());
    if (error.is_object() && error.value("code", 0) == companion::mcp::internalError) {
        std::fprintf(stderr, "internal error for %.*s: %s\n", static_cast<int>(size), line.data(),
                     reply.message->dump().c_str());
        std::abort();
    }
    std::string text = reply.message->dump(-1, ' ', false, companion::Json::error_handler_t::replace);
    if (text.find('\n') != std::string::npos) std::abort();
    return 0;
}
