/*
 * Collects what the environment and /dev/dri tell about the graphics stack, derives one Painting
 * from it and words that as a script. Only currentPaintingFacts reads the system; paintingOf
 * judges nothing but the facts it is handed.
 */
#include "painting.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

namespace zandrel {

namespace {

// An environment switch counts when set to anything but empty or "0", as Mesa and WebKit read them.
bool isSet(std::string_view value) {
    return !value.empty() && value != "0";
}

// An unset variable reads as empty. The view points into the environment itself, so it holds only
// while the variable is left unchanged.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool hasRenderNode() {
    // With the error code, a missing /dev/dri gives an empty range instead of an exception, and
    // the answer is false.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

}  // namespace

Painting paintingOf(const PaintingFacts& facts) noexcept {
    constexpr std::array softwareDrivers{std::string_view("llvmpipe"), std::string_view("softpipe"), std::string_view("swrast")};
    bool softwareDriver = std::ranges::find(softwareDrivers, facts.galliumDriver) != softwareDrivers.end();
    // One reason is enough: LIBGL_ALWAYS_SOFTWARE=1 means Software even with a render node.
    if (facts.accelerationNever || isSet(facts.libglAlwaysSoftware) || softwareDriver || isSet(facts.disableCompositing) || !facts.renderNode)
        return Painting::Software;
    return Painting::Gpu;
}

PaintingFacts currentPaintingFacts(bool accelerationNever) {
    return {accelerationNever, environment("LIBGL_ALWAYS_SOFTWARE"), environment("GALLIUM_DRIVER"),
            environment("WEBKIT_DISABLE_COMPOSITING_MODE"), hasRenderNode()};
}

std::string paintingScript(Painting painting) {
    return std::string("window.__ZANDREL_PAINTING__ = \"") + (painting == Painting::Software ? "software" : "gpu") + "\";";
}

}  // namespace zandrel
