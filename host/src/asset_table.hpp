#pragma once
// The page's files, Brotli-compressed into the program at build time.

#include <cstddef>
#include <span>
#include <string_view>

namespace zandrel {

struct AssetEntry {
    std::string_view path;  // always begins with "/"
    const unsigned char* compressed;
    std::size_t compressedSize;
    std::size_t plainSize;
};

// Entries sorted by path; read-only and shared by every request.
using AssetTable = std::span<const AssetEntry>;

// Defined by the generated source.
AssetTable embeddedAssets() noexcept;

}  // namespace zandrel
