/*
 * Turns a request path into the bytes and content type of an embedded file. The path loses one
 * closing slash, is percent-decoded and becomes a key, which is tried as up to four names against
 * the sorted table. The first entry found is decompressed into a buffer of its own, and its type
 * is judged from the name that matched and the plain bytes. The table is only read and no state is
 * kept between calls, so each request decompresses its file anew.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace zandrel {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works on bytes, not characters, because one character may span several escapes: "%C3%A9" gives
// C3 A9, which means something only once joined. The text is decoded once, so "%2541" becomes
// "%41" and stays so.
std::string percentDecodeBytes(std::string_view path) {
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the path: in "%41" the last index is 2 and 2 < 3 holds,
        // while "%4" fails the test and is copied as it stands.
        if (path[i] == '%' && i + 2 < path.size()) {
            int high = hexValue(path[i + 1]);
            int low = hexValue(path[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(path[i]);
    }
    return bytes;
}

// Length of the valid UTF-8 sequence at `at`, or the length of its longest valid prefix
// (at least 1) negated when the sequence is invalid or cut short.
int utf8SequenceLength(std::string_view text, std::size_t at) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    int length = 0;
    // The narrowed ranges below refuse overlong forms (after E0 and F0), surrogates (after ED) and
    // code points above U+10FFFF (after F4). Later continuation bytes have the full range 80 to
    // BF.
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return -1;
    for (int k = 1; k < length; ++k) {
        std::size_t i = at + static_cast<std::size_t>(k);
        if (i >= text.size()) return -k;
        unsigned char b = byte(i);
        bool inRange = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!inRange) return -k;
    }
    return length;
}

// Each invalid stretch gives one replacement character and decoding resumes right after it. For E2
// 82 41 the length is -2: one U+FFFD is written, two bytes are skipped and the "A" survives. As
// the length is never 0, the loop always advances.
std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        int length = utf8SequenceLength(bytes, i);
        if (length > 0) {
            text.append(bytes.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
        } else {
            text.append(replacementCharacter);
            i += static_cast<std::size_t>(-length);
        }
    }
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::span<const unsigned char> bytes, std::string_view magic) noexcept {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, unsigned char b) { return static_cast<unsigned char>(m) == b; });
}

// Binary search, so an entry out of path order could be missed. The result points into the table,
// not at `path`, and outlives a temporary passed as the path.
const AssetEntry* find(AssetTable table, std::string_view path) noexcept {
    auto it = std::lower_bound(table.begin(), table.end(), path,
                               [](const AssetEntry& e, std::string_view p) { return e.path < p; });
    return it != table.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::vector<unsigned char>> decompress(const AssetEntry& entry) {
    std::vector<unsigned char> plain(entry.plainSize);
    // `size` goes in as the room in the buffer and comes back as the bytes written. A stream that
    // is longer or shorter than the entry's `plainSize` counts as a failure, just like a corrupt
    // one.
    std::size_t size = plain.size();
    auto status = BrotliDecoderDecompress(entry.compressedSize, entry.compressed, &size, plain.data());
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != entry.plainSize) return std::nullopt;
    return plain;
}

}  // namespace

std::string percentDecode(std::string_view path) {
    return decodeUtf8Lossy(percentDecodeBytes(path));
}

// The order of the tests decides: an ".html" key wins over its content, and a font signature wins
// over the extension. Extensions are compared with their case, so ".PNG" falls through to the last
// line.
std::string contentTypeFor(std::string_view key, std::span<const unsigned char> bytes) {
    if (endsWith(key, ".html")) return "text/html";
    if (startsWith(bytes, "wOF2") || startsWith(bytes, "wOFF")) return "application/font-woff";
    // The length 4 is given because the literal begins with a zero byte: measured as a C string it
    // would be empty, and every file would match.
    if (startsWith(bytes, std::string_view("\x00\x01\x00\x00", 4)) || startsWith(bytes, "true") ||
        startsWith(bytes, "OTTO"))
        return "application/font-sfnt";
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> byExtension{{
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".json", "application/json"},
        {".txt", "text/plain"},
    }};
    for (auto [extension, type] : byExtension)
        if (endsWith(key, extension)) return std::string(type);
    return "application/octet-stream";
}

Result<Asset> resolveAsset(AssetTable table, std::string_view requestPath, const AssetLog& log) {
    std::string_view trimmed = requestPath;
    // The slash goes before decoding, so an encoded "%2F" at the end is not trimmed. "/about/"
    // becomes the key "about", and "/" becomes empty and so "index.html".
    if (endsWith(trimmed, "/")) trimmed.remove_suffix(1);
    std::string key = percentDecode(trimmed);
    if (key.empty()) key = "index.html";
    else if (key.front() == '/') key.erase(0, 1);

    // As the last candidate is the start page, an unknown path is answered with it; the error
    // below needs a table without "/index.html" as well.
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "index.html"};
    const AssetEntry* found = nullptr;
    std::string foundKey;
    for (std::size_t i = 0; i < candidates.size() && !found; ++i) {
        found = find(table, "/" + candidates[i]);
        if (found) foundKey = candidates[i];
        else if (i + 1 < candidates.size() && log)
            log(LogLevel::Debug, "asset not found: " + key + ", trying fallback " + candidates[i + 1]);
    }
    if (!found) {
        std::string message = "asset not found: " + std::string(requestPath);
        if (log) log(LogLevel::Error, message);
        return Error{message};
    }
    auto bytes = decompress(*found);
    if (!bytes) {
        std::string message = "asset could not be decompressed: " + std::string(found->path);
        if (log) log(LogLevel::Error, message);
        return Error{message};
    }
    // The matched name counts, not the requested one: "/about" served from "about.html" is HTML.
    // The type is worked out before the bytes are moved away, since it reads them.
    std::string type = contentTypeFor(foundKey, *bytes);
    return Asset{std::move(*bytes), std::move(type)};
}

}  // namespace zandrel
