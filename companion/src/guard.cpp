#include "guard.hpp"

#include <algorithm>
#include <cctype>

namespace companion {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    std::string name = lower(host);
    std::string_view rest = name;
    std::string_view hostname;
    if (rest.starts_with("[")) {
        auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        hostname = rest.substr(0, close + 1);
        rest.remove_prefix(close + 1);
    } else {
        auto colon = rest.find(':');
        hostname = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    }
    if (!rest.empty() && !(rest.starts_with(":") && isPort(rest.substr(1)))) return false;
    return hostname == "localhost" || hostname == "127.0.0.1" || hostname == "[::1]";
}

bool changesData(std::string_view method) {
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

bool isAllowedOrigin(std::string_view origin, const std::vector<std::string>& allowed) {
    return std::ranges::find(allowed, origin) != allowed.end();
}

bool isOwnOrigin(std::string_view origin, int port) {
    if (!origin.starts_with("http://")) return false;
    std::string_view host = origin.substr(7);
    std::string suffix = ":" + std::to_string(port);
    return host.ends_with(suffix) && isLoopbackHost(host);
}

Verdict judge(std::string_view method, std::optional<std::string_view> host, std::optional<std::string_view> origin,
              const std::vector<std::string>& allowed) {
    if (!host || !isLoopbackHost(*host)) return Verdict::RefuseHost;
    if (origin && changesData(method) && !isAllowedOrigin(*origin, allowed)) return Verdict::RefuseOrigin;
    return Verdict::Serve;
}

}  // namespace companion
