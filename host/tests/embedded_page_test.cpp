// The page's real build as the program carries it.
#include "assets.hpp"
#include "window_icon.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace zandrel;

namespace {

// Returns the body as text, or an empty string after recording a failure. The check is an EXPECT
// because ASSERT macros return without a value and cannot be used in a function that returns one.
std::string served(std::string_view path) {
    auto asset = resolveAsset(embeddedAssets(), path);
    EXPECT_TRUE(asset.ok()) << path;
    return asset.ok() ? std::string(asset.value().bytes.begin(), asset.value().bytes.end()) : "";
}

}  // namespace

TEST(EmbeddedPage, EveryEntryDecompressesToItsPlainSizeAndIsSortedForLookup) {
    auto table = embeddedAssets();
    // Without a lower bound an empty table would pass, since the loop below would check nothing.
    ASSERT_GE(table.size(), 6u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        if (i > 0) {
            // Strictly less, so a duplicate path fails just like one out of order.
            EXPECT_LT(table[i - 1].path, entry.path);
        }
        auto asset = resolveAsset(table, entry.path);
        // An ASSERT, so that the value is not read from a failed result on the next line.
        ASSERT_TRUE(asset.ok()) << entry.path;
        EXPECT_EQ(asset.value().bytes.size(), entry.plainSize) << entry.path;
    }
}

TEST(EmbeddedPage, TheEntryDocumentAppliesTheThemeFirstAndLoadsScriptThenStyle) {
    std::string html = served("/");
    auto head = html.find("<head>");
    auto firstScript = html.find("<script>");
    // The search below starts six characters after this position, the length of the tag, so the
    // position must be a real one.
    ASSERT_NE(head, std::string::npos);
    // Only white space stands between the head's start and the theme script.
    EXPECT_EQ(html.find_first_not_of(" \n\r\t", head + 6), firstScript);
    EXPECT_NE(html.find("localStorage.getItem(\"theme\")"), std::string::npos);
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(html.find("<title>Zandrel — Local Task Execution System</title>"), std::string::npos);

    // The matches point into html, which therefore has to outlive them. Group 1 is the path
    // without its quotes, ready to be looked up as an asset.
    std::smatch script, style;
    ASSERT_TRUE(std::regex_search(html, script, std::regex(R"(<script type="module" crossorigin src="(/assets/index-[^"]+\.js)\")")));
    ASSERT_TRUE(std::regex_search(html, style, std::regex(R"(<link rel="stylesheet" crossorigin href="(/assets/index-[^"]+\.css)\")")));
    // Positions are offsets from the start of the document, so the smaller one comes first.
    EXPECT_LT(script.position(0), style.position(0));
    EXPECT_EQ(resolveAsset(embeddedAssets(), script[1].str()).value().contentType, "text/javascript");
    EXPECT_EQ(resolveAsset(embeddedAssets(), style[1].str()).value().contentType, "text/css");
}

TEST(EmbeddedPage, CarriesTheFontsAndIconsUnderTheirTypes) {
    EXPECT_EQ(resolveAsset(embeddedAssets(), "/material-symbols.ttf").value().contentType, "application/font-sfnt");
    EXPECT_EQ(resolveAsset(embeddedAssets(), "/favicon.svg").value().contentType, "image/svg+xml");
    EXPECT_EQ(resolveAsset(embeddedAssets(), "/icons.svg").value().contentType, "image/svg+xml");
    int subsets = 0;
    for (const auto& entry : embeddedAssets()) {
        // Finding the text at position 0 makes this a prefix test; entries that hold it elsewhere
        // or not at all are skipped.
        if (entry.path.find("/assets/space-grotesk-") != 0) continue;
        ++subsets;
        EXPECT_EQ(resolveAsset(embeddedAssets(), entry.path).value().contentType, "application/font-woff");
    }
    EXPECT_EQ(subsets, 3);
}

TEST(EmbeddedPage, TheWindowIconIsOpaqueInsideAndPartlyTransparentAtTheCorners) {
    auto icon = defaultWindowIcon();
    // Pixels lie row by row in four bytes with alpha last. With a size of 32, pixel (31, 31) is
    // number 1023 and its alpha is byte 4095, the last of the icon.
    auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>((y * windowIconSize + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_LT(alpha(0, 0), 255);
    EXPECT_LT(alpha(31, 31), 255);
}
