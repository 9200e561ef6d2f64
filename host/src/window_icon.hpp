#pragma once
// The default window icon: 32 x 32 pixels, red, green, blue, alpha, rows from the top.

#include <cstddef>
#include <span>

namespace zandrel {

inline constexpr int windowIconSize = 32;
inline constexpr std::size_t windowIconBytes = windowIconSize * windowIconSize * 4;

// Defined by the generated source.
std::span<const unsigned char, windowIconBytes> defaultWindowIcon() noexcept;

}  // namespace zandrel
