#include "mcp/markdown.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace companion::mcp {

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool startsWithAnyCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
           });
}

bool isSafeTarget(std::string_view url) {
    return std::ranges::any_of(std::array<std::string_view, 3>{"http://", "https://", "mailto:"},
                               [&](std::string_view scheme) { return startsWithAnyCase(url, scheme); });
}

// An address between < and >, where only these characters end or break it.
std::string destination(std::string_view url) {
    std::string out = "<";
    for (unsigned char c : url) {
        if (isControl(c) || c == ' ' || c == '<' || c == '>' || c == '\\') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else
            out += static_cast<char>(c);
    }
    return out + ">";
}

}  // namespace

std::string inlineText(std::string_view text) {
    // Characters that start lines (-, +, 1.) need no escape: the text never starts one.
    static constexpr std::string_view special = "\\`*_[]()<>#!|~&";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isControl(c))
            out += ' ';
        else {
            if (special.find(static_cast<char>(c)) != std::string_view::npos) out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string fenced(std::string_view text, std::string_view language) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    std::string out = fence + std::string(language) + "\n" + std::string(text);
    if (!out.ends_with('\n')) out += '\n';
    return out + fence + "\n";
}

std::string link(std::string_view label, std::string_view url) {
    if (label.empty()) label = url;
    if (!isSafeTarget(url)) return label == url ? inlineText(url) : inlineText(label) + " (" + inlineText(url) + ")";
    // Appended in steps: GCC 12 warns wrongly (-Wrestrict) about "[" + a temporary string.
    std::string out = "[";
    out += inlineText(label);
    out += "](";
    out += destination(url);
    out += ')';
    return out;
}

}  // namespace companion::mcp
