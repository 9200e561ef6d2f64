#pragma once
// What the program is, fixed when it is built.

#include <string_view>

namespace zandrel::identity {

inline constexpr std::string_view productName = "Zandrel";
inline constexpr std::string_view applicationId = "com.orvenhal.zandrel";
inline constexpr std::string_view version = "1.0.0";
inline constexpr std::string_view packageName = "zandrel-app";
inline constexpr std::string_view packageDescription = "Local-first task execution system";

}  // namespace zandrel::identity
