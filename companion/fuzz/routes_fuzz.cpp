// libFuzzer target: any request to the companion's routes. A route may refuse a request, but it
// must never crash, never answer 500 (an error nobody foresaw) and always answer something the
// server can send. Input: one byte choosing the method, the path up to a newline, then the body.

#include "api.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::array<const char*, 6> methods{"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};

companion::Store& store() {
    static companion::Store instance(":memory:");
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return -1;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto newline = rest.find('\n');
    if (newline == std::string_view::npos) return -1;
    companion::Request request{methods[data[0] % methods.size()], std::string(rest.substr(0, newline)), std::string(rest.substr(newline + 1))};

    static companion::Api api(store());
    static unsigned count = 0;
    // Keep the database small, and start again now and then from nothing.
    if (++count % 2000 == 0) api.handle({"POST", "/api/clear-data", ""});

    auto response = api.handle(request);
    if (response.status == 500) {
        std::fprintf(stderr, "500 for %s %s: %s\n", request.method.c_str(), request.path.c_str(), response.body.dump().c_str());
        std::abort();
    }
    // What the server sends: the body, and every event as the stream writes it.
    (void)response.body.dump(-1, ' ', false, companion::Json::error_handler_t::replace);
    for (const auto& event : response.events) (void)event.payload.dump(-1, ' ', false, companion::Json::error_handler_t::replace);
    return 0;
}
