// A control reacts over exactly the pixels it is drawn on, at every density
// a desktop offers. The drawn pixels are found in composed frames (with the
// control shown, then hidden), not computed here, and the router is asked
// about the pixels on each edge and just outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/fake_toolkit.h"
#include "host/engine/compositor.h"
#include "host/engine/router.h"
#include "launcher/window_description.h"

namespace {

struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    int count = 0;
};

// The pixels that change when the control is hidden: what it draws.
Bounds Drawn(host::FormState& form, host::Control& control) {
    host::Frame shown, hidden;
    host::compose(form, shown);
    control.set_Visible(false);
    host::compose(form, hidden);
    control.set_Visible(true);
    Bounds b{shown.width, shown.height, -1, -1, 0};
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != hidden.at(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

class DrawnIsHit : public ::testing::TestWithParam<int> {};

TEST_P(DrawnIsHit, EveryControlReactsOnItsDrawnEdgesAndNotOneBeyond) {
    const int percent = GetParam();
    const float twips_per_pixel = 1440.0f / (96.0f * static_cast<float>(percent) / 100.0f);
    fakes::FakeToolkit toolkit(launcher::Form1_Description(), twips_per_pixel);
    host::FormState& form = toolkit.form();
    // Tall and wide enough for the exit button below the poster at 200 %.
    toolkit.resize_for_test(1600, 1000);
    // Solid art of each control's described size, in colours the back
    // colour is not; the logo hot spot gets some so that it shows too.
    toolkit.control("Image3").set_Visible(false);
    toolkit.control("Image4").set_Visible(false);
    toolkit.control("Image1").set_Picture(fakes::Solid_Picture(160, 34, 0xFF2040E0u));
    toolkit.control("Image11").set_Picture(fakes::Solid_Picture(109, 56, 0xFF20E040u));
    toolkit.control("Image2").set_Picture(fakes::Solid_Picture(73, 49, 0xFFE0E020u));
    ASSERT_EQ(toolkit.control("Image2").Width(), 1095.0f);  // the art keeps the described size

    host::FormHandlers handlers(form.description());
    host::Router router(form, handlers);
    for (const char* name : {"Check1", "Image1", "Image2", "Image11"}) {
        host::Control& control = toolkit.control(name);
        const Bounds b = Drawn(form, control);
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(percent) + " %, drawn on " +
                     std::to_string(b.left) + ".." + std::to_string(b.right) + " x " + std::to_string(b.top) +
                     ".." + std::to_string(b.bottom));
        ASSERT_LE(b.left, b.right);
        // Solid art and the box's ground fill the whole rectangle.
        ASSERT_EQ(b.count, (b.right - b.left + 1) * (b.bottom - b.top + 1));
        const int mid_x = (b.left + b.right) / 2;
        const int mid_y = (b.top + b.bottom) / 2;
        const struct {
            int x, y;
            bool inside;
        } edges[] = {
            {b.left, b.top, true},          {b.right, b.top, true},
            {b.left, b.bottom, true},       {b.right, b.bottom, true},
            {b.left, mid_y, true},          {b.right, mid_y, true},
            {mid_x, b.top, true},           {mid_x, b.bottom, true},
            {b.left - 1, mid_y, false},     {b.right + 1, mid_y, false},
            {mid_x, b.top - 1, false},      {mid_x, b.bottom + 1, false},
            {b.left - 1, b.top - 1, false}, {b.right + 1, b.bottom + 1, false},
        };
        for (const auto& e : edges) {
            const host::Control* hit = router.control_at(e.x, e.y);
            EXPECT_EQ(hit == &control, e.inside)
                << "pixel (" << e.x << ", " << e.y << ") is " << (e.inside ? "drawn" : "not drawn")
                << ", hit " << (hit ? hit->name() : "nothing");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawnIsHit, ::testing::Values(100, 125, 150, 175, 200),
                         [](const auto& scale) { return "at_" + std::to_string(scale.param) + "_percent"; });

}  // namespace
