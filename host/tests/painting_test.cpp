/*
 * Checks, case by case, whether a set of facts about the machine and its environment leads to
 * painting on the GPU or in software.
 */
#include "painting.hpp"

#include <gtest/gtest.h>

using namespace zandrel;

struct PaintingCase {
    const char* what;
    PaintingFacts facts;
    Painting expected;
};

// Prints the case's description where GoogleTest would otherwise show its raw bytes.
void PrintTo(const PaintingCase& c, std::ostream* out) {
    *out << c.what;
}

class PaintingOf : public testing::TestWithParam<PaintingCase> {};

TEST_P(PaintingOf, IsGpuOnlyWithARenderNodeAndNothingForcingSoftware) {
    EXPECT_EQ(paintingOf(GetParam().facts), GetParam().expected) << GetParam().what;
}

using enum Painting;
// Each case that forces software also has a render node, so the named setting alone explains the
// result. The value matters, not just its presence: LIBGL_ALWAYS_SOFTWARE=0 and a hardware
// GALLIUM_DRIVER still give Gpu.
INSTANTIATE_TEST_SUITE_P(
    Facts, PaintingOf,
    testing::Values(PaintingCase{"a render node", {.renderNode = true}, Gpu},
                    PaintingCase{"no render node (Xvfb, a virtual machine)", {}, Software},
                    PaintingCase{"acceleration policy never", {.accelerationNever = true, .renderNode = true}, Software},
                    PaintingCase{"LIBGL_ALWAYS_SOFTWARE=1", {.libglAlwaysSoftware = "1", .renderNode = true}, Software},
                    PaintingCase{"LIBGL_ALWAYS_SOFTWARE=0", {.libglAlwaysSoftware = "0", .renderNode = true}, Gpu},
                    PaintingCase{"GALLIUM_DRIVER=llvmpipe", {.galliumDriver = "llvmpipe", .renderNode = true}, Software},
                    PaintingCase{"GALLIUM_DRIVER=radeonsi", {.galliumDriver = "radeonsi", .renderNode = true}, Gpu},
                    PaintingCase{"WEBKIT_DISABLE_COMPOSITING_MODE=1", {.disableCompositing = "1", .renderNode = true}, Software}));

