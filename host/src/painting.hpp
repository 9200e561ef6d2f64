#pragma once
// Whether the window's web content is painted on a GPU or in software. The page draws its
// backdrop blurs only on a GPU: in software each one is repainted at every change beneath it.

#include <string>
#include <string_view>

namespace zandrel {

enum class Painting { Gpu, Software };

// What the host can know about the graphics stack before WebKit starts, without a GL context.
struct PaintingFacts {
    bool accelerationNever = false;      // the view's hardware acceleration policy is "never"
    std::string_view libglAlwaysSoftware;  // LIBGL_ALWAYS_SOFTWARE
    std::string_view galliumDriver;        // GALLIUM_DRIVER
    std::string_view disableCompositing;   // WEBKIT_DISABLE_COMPOSITING_MODE
    bool renderNode = false;             // a DRM render node (/dev/dri/renderD*) exists
};

// Software unless a GPU is there and nothing forces Mesa or WebKit off it.
Painting paintingOf(const PaintingFacts& facts) noexcept;

// The facts of this process: its environment and /dev/dri.
PaintingFacts currentPaintingFacts(bool accelerationNever);

// The script, run before any of the page's, that tells the page how it is painted.
std::string paintingScript(Painting painting);

}  // namespace zandrel
