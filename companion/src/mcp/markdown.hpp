#pragma once
// User text placed into Markdown that the companion writes: it can add no structure of its own
// and no link but to a web or mail address.

#include <string>
#include <string_view>

namespace companion::mcp {

// Text inside a line (a heading, a list item): every character Markdown gives a meaning to is
// escaped, and line breaks and other control characters become spaces.
std::string inlineText(std::string_view text);

// Text of many lines, shown as it is, in a fence longer than any run of backticks in it.
std::string fenced(std::string_view text, std::string_view language);

// "[label](<url>)" when the address is http, https or mailto; otherwise the label and the
// address as plain text. An empty label shows the address.
std::string link(std::string_view label, std::string_view url);

}  // namespace companion::mcp
