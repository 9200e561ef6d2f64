#pragma once
// Answering a request path of the page's origin from the asset table.

#include "asset_table.hpp"
#include "result.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

struct Asset {
    std::vector<unsigned char> bytes;
    std::string contentType;
};

enum class LogLevel { Debug, Error };
using AssetLog = std::function<void(LogLevel, const std::string&)>;

// Percent-decoding as UTF-8: bytes that do not form valid UTF-8 become U+FFFD;
// a "%" without two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view path);

// Content type of a stored file: ".html" keys are HTML, fonts are told by their leading bytes,
// everything else by its extension.
std::string contentTypeFor(std::string_view key, std::span<const unsigned char> bytes);

// The path of a request, fallbacks included: key, key.html, key/index.html, index.html.
Result<Asset> resolveAsset(AssetTable table, std::string_view requestPath, const AssetLog& log = {});

}  // namespace zandrel
