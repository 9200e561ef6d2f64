/*
 * Checks how a request path becomes a file's bytes and content type, using small tables held in
 * memory. AssetTableFixture compresses plain texts with Brotli and lists them as entries;
 * pageTable() shares one such table among the tests, while the failure cases make their own. The
 * ResolveCase rows pair a path with the body and type it must give, and the tests after them take
 * up decoding, logging, failures and font signatures.
 */
#include "assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zandrel;

namespace {

// A small asset table like the build's, compressed the same way.
class AssetTableFixture {
public:
    // Works in two passes: the entries are made once the other vectors have stopped growing, and
    // each holds a raw pointer into storage_. The fixture must therefore outlive each use of its
    // table, and a copy's entries would still point into the original. The map iterates in byte
    // order, so the entries are sorted by path.
    explicit AssetTableFixture(const std::map<std::string, std::string>& files) {
        for (const auto& [path, plain] : files) {
            std::vector<unsigned char> compressed(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
            // Goes in as the buffer's capacity and comes out as the compressed length, to which
            // the buffer is then cut.
            std::size_t size = compressed.size();
            BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                  reinterpret_cast<const uint8_t*>(plain.data()), &size, compressed.data());
            compressed.resize(size);
            storage_.push_back(std::move(compressed));
            paths_.push_back(path);
            plainSizes_.push_back(plain.size());
        }
        for (std::size_t i = 0; i < paths_.size(); ++i)
            entries_.push_back({paths_[i], storage_[i].data(), storage_[i].size(), plainSizes_[i]});
    }
    AssetTable table() const { return entries_; }

private:
    // Parallel vectors: index i stands for the same file in each.
    std::vector<std::string> paths_;
    std::vector<std::vector<unsigned char>> storage_;
    std::vector<std::size_t> plainSizes_;
    std::vector<AssetEntry> entries_;
};

const std::string entryDocument = "<!doctype html><html lang=\"en\"><head></head><body><div id=\"root\"></div></body></html>";
const std::string script = "console.log('page')";
// The length is given because the first byte is NUL: without it the literal would make an empty
// string.
const std::string trueTypeFont = std::string("\x00\x01\x00\x00", 4) + "glyphs";

// Built on the first call and then shared, so tests must not depend on changing it. Its paths are
// in decoded form, with raw UTF-8 bytes.
const AssetTableFixture& pageTable() {
    static const AssetTableFixture fixture({
        {"/index.html", entryDocument},
        {"/assets/index-abc123.js", script},
        {"/assets/index-abc123.css", "body{}"},
        {"/assets/space-grotesk-latin.woff2", "wOF2 font"},
        {"/material-symbols.ttf", trueTypeFont},
        {"/favicon.svg", "<svg/>"},
        {"/guide.html", "<p>guide</p>"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/caf\xC3\xA9.txt", "coffee"},
    });
    return fixture;
}

std::string text(const Asset& asset) {
    return {asset.bytes.begin(), asset.bytes.end()};
}

}  // namespace

struct ResolveCase {
    std::string path;
    std::string body;
    std::string type;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResolveCase. A failing case then shows its path.
void PrintTo(const ResolveCase& c, std::ostream* out) {
    *out << '"' << c.path << '"';
}

class ResolveAsset : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAsset, GivesTheFileAndItsType) {
    const auto& [path, body, type] = GetParam();
    auto asset = resolveAsset(pageTable().table(), path);
    ASSERT_TRUE(asset.ok()) << path;
    EXPECT_EQ(text(asset.value()), body) << path;
    EXPECT_EQ(asset.value().contentType, type) << path;
}

// Each row gives the path asked for, then the body and type expected. "/docs/" loses its slash,
// finds neither "/docs" nor "/docs.html", and is answered by "/docs/index.html". "/favicon.svg//"
// still ends in a slash after losing one, so it misses the icon. The prefix makes this suite
// Paths/ResolveAsset, apart from the plain ResolveAsset tests below.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveAsset,
    testing::Values(
        ResolveCase{"/", entryDocument, "text/html"},
        ResolveCase{"", entryDocument, "text/html"},
        ResolveCase{"/index.html", entryDocument, "text/html"},
        ResolveCase{"/dashboard", entryDocument, "text/html"},
        ResolveCase{"/tasks/12", entryDocument, "text/html"},
        ResolveCase{"/analytics/timeline/", entryDocument, "text/html"},
        ResolveCase{"/assets/index-abc123.js", script, "text/javascript"},
        ResolveCase{"/assets/index-abc123.css", "body{}", "text/css"},
        ResolveCase{"/assets/space-grotesk-latin.woff2", "wOF2 font", "application/font-woff"},
        ResolveCase{"/material-symbols.ttf", trueTypeFont, "application/font-sfnt"},
        ResolveCase{"/favicon.svg", "<svg/>", "image/svg+xml"},
        // An unknown script falls back to the entry document and is served as HTML.
        ResolveCase{"/assets/nothing.js", entryDocument, "text/html"},
        // Fallbacks: key.html, then key/index.html.
        ResolveCase{"/guide", "<p>guide</p>", "text/html"},
        ResolveCase{"/docs", "<p>docs</p>", "text/html"},
        ResolveCase{"/docs/", "<p>docs</p>", "text/html"},
        // Percent-encoded paths are decoded before the lookup.
        ResolveCase{"/index%2Ehtml", entryDocument, "text/html"},
        ResolveCase{"/assets%2Findex-abc123.js", script, "text/javascript"},
        ResolveCase{"/caf%C3%A9.txt", "coffee", "text/plain"},
        ResolveCase{"/caf%c3%a9.txt", "coffee", "text/plain"},
        // Only one trailing slash is removed.
        ResolveCase{"/favicon.svg//", entryDocument, "text/html"},
        // Traversal forms never leave the table: they name no entry, so the entry document answers.
        ResolveCase{"/../../../../etc/passwd", entryDocument, "text/html"},
        ResolveCase{"/%2E%2E/%2E%2E/etc/passwd", entryDocument, "text/html"},
        ResolveCase{"/..%2F..%2Fetc%2Fpasswd", entryDocument, "text/html"},
        ResolveCase{"/assets/../index.html", entryDocument, "text/html"},
        ResolveCase{"//etc/passwd", entryDocument, "text/html"},
        ResolveCase{"/%00/etc/passwd", entryDocument, "text/html"},
        ResolveCase{"/etc/passwd%00.js", entryDocument, "text/html"},
        ResolveCase{"/proc/self/environ", entryDocument, "text/html"}));

// The number of replacements matters. E2 9C is a valid start of a three-byte character, so
// together they give one. C0 can start nothing, so C0 and AF give one each. ED allows only 80 to
// 9F next, so A0 is refused and ED, A0 and 80 give three.
TEST(PercentDecode, TurnsInvalidSequencesIntoTheReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(percentDecode("/a%20b"), "/a b");
    EXPECT_EQ(percentDecode("/%E2%9C%93"), "/\xE2\x9C\x93");
    EXPECT_EQ(percentDecode("/%FF"), "/" + replacement);
    EXPECT_EQ(percentDecode("/%C3"), "/" + replacement);            // cut short
    EXPECT_EQ(percentDecode("/%C3x"), "/" + replacement + "x");     // continuation missing
    EXPECT_EQ(percentDecode("/%ED%A0%80"), "/" + replacement + replacement + replacement);  // surrogate
    EXPECT_EQ(percentDecode("/%C0%AF"), "/" + replacement + replacement);  // overlong "/"
    EXPECT_EQ(percentDecode("/%E2%9C"), "/" + replacement);  // one replacement for a cut-short sequence
    // A "%" without two hexadecimal digits is kept as it is.
    EXPECT_EQ(percentDecode("/100%"), "/100%");
    EXPECT_EQ(percentDecode("/%zz"), "/%zz");
    EXPECT_EQ(percentDecode("/%4"), "/%4");
}

TEST(ResolveAsset, AnInvalidSequenceNamesNoFileAndFallsBackToTheEntryDocument) {
    auto asset = resolveAsset(pageTable().table(), "/assets/index-abc123%FF.js");
    ASSERT_TRUE(asset.ok());
    EXPECT_EQ(asset.value().contentType, "text/html");
}

// One line is expected for each step: "tasks/12" gives way to "tasks/12.html", then
// "tasks/12/index.html", then "index.html". The size is asserted first because the lines are then
// read by index.
TEST(ResolveAsset, LogsEachFallbackItTries) {
    std::vector<std::pair<LogLevel, std::string>> lines;
    auto asset = resolveAsset(pageTable().table(), "/tasks/12",
                              [&](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    ASSERT_TRUE(asset.ok());
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& [level, line] : lines) EXPECT_EQ(level, LogLevel::Debug);
    EXPECT_NE(lines[0].second.find("tasks/12"), std::string::npos);
    EXPECT_NE(lines[0].second.find("tasks/12.html"), std::string::npos);
    EXPECT_NE(lines[1].second.find("tasks/12/index.html"), std::string::npos);
    EXPECT_NE(lines[2].second.find("index.html"), std::string::npos);
}

// With only the icon in the table even the last fallback is missing. The error must name the path
// asked for, not the fallback tried last, and the log must end at Error level.
TEST(ResolveAsset, FailsWithAnErrorNamingThePathWhenNoEntryDocumentExists) {
    AssetTableFixture withoutEntry(std::map<std::string, std::string>{{"/favicon.svg", "<svg/>"}});
    std::vector<LogLevel> levels;
    auto asset = resolveAsset(withoutEntry.table(), "/dashboard",
                              [&](LogLevel level, const std::string&) { levels.push_back(level); });
    ASSERT_FALSE(asset.ok());
    EXPECT_NE(asset.error().message.find("/dashboard"), std::string::npos);
    EXPECT_EQ(levels.back(), LogLevel::Error);
}

// The entry is made by hand because the fixture compresses what it is given. The path does match,
// so the failure expected is in unpacking the four bytes, not in the lookup.
TEST(ResolveAsset, FailsWhenAnEntryIsCorrupt) {
    const unsigned char garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const AssetEntry entries[] = {{"/index.html", garbage, sizeof garbage, 100}};
    EXPECT_FALSE(resolveAsset(entries, "/").ok());
}

// A font signature outweighs a misleading name: 00 01 00 00 under "font.js" is a font, not a
// script. The four bytes "wOF2" alone under "page.html" stay text/html, and an unknown extension
// without a signature gives application/octet-stream.
TEST(ContentType, SniffsFontsBeforeTheExtension) {
    auto bytes = [](std::string_view s) {
        return std::vector<unsigned char>(s.begin(), s.end());
    };
    EXPECT_EQ(contentTypeFor("font.bin", bytes("wOF2....")), "application/font-woff");
    EXPECT_EQ(contentTypeFor("font.woff", bytes("wOFF....")), "application/font-woff");
    EXPECT_EQ(contentTypeFor("font.js", bytes(std::string_view("\x00\x01\x00\x00", 4))), "application/font-sfnt");
    EXPECT_EQ(contentTypeFor("font.otf", bytes("OTTO....")), "application/font-sfnt");
    EXPECT_EQ(contentTypeFor("page.html", bytes("wOF2")), "text/html");
    EXPECT_EQ(contentTypeFor("data.unknown", bytes("abc")), "application/octet-stream");
}
