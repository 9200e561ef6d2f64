#pragma once
// The language the page is given. Under the C locale ("C", "C.UTF-8", "POSIX") WebKit reports the
// language "C", which Intl refuses with a RangeError: the page then gets English, the language of
// the program's own texts.

#include <string_view>

namespace zandrel {

inline constexpr const char* fallbackPageLanguage = "en-US";

// Whether `name`, the first of the environment's language names, is a language of its own.
inline bool isUserLanguage(std::string_view name) {
    return !name.empty() && name != "C" && name != "POSIX" && !name.starts_with("C.");
}

}  // namespace zandrel
