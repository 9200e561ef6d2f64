/*
 * Reads the number out of the page's text form of a channel, by which a command's argument names
 * where messages should go.
 */
#include "bridge/channel.hpp"

#include <charconv>
#include <string>

namespace zandrel {

std::optional<long long> channelIdOf(const nlohmann::json& value) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (!std::string_view(text).starts_with(prefix) || text.size() == prefix.size()) return std::nullopt;
    long long id = 0;
    const char* first = text.data() + prefix.size();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, id);
    // The digits must fill the rest: "12x" stops early, "-1" is negative, and a number too large
    // sets error.
    if (error != std::errc() || end != last || id < 0) return std::nullopt;
    return id;
}

}  // namespace zandrel
