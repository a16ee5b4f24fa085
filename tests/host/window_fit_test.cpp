// SPDX-License-Identifier: MIT
// Where the window puts the picture: 4:3 as large as fits, or whole pixels.
#include <gtest/gtest.h>

#include "host/frontend/window_fit.h"

namespace {

using host::Scaling;
using host::window::FitPicture;

struct Fit {
    int w, h;
    Scaling scaling;
    int x, y, pw, ph;
};

TEST(WindowFit, PlacesThePictureCentredOnBlack) {
    const Fit kFits[] = {
        // 4:3 as large as fits.
        {640, 480, Scaling::Aspect, 0, 0, 640, 480},
        {1024, 768, Scaling::Aspect, 0, 0, 1024, 768},
        {1920, 1080, Scaling::Aspect, 240, 0, 1440, 1080},
        {800, 900, Scaling::Aspect, 0, 150, 800, 600},
        // Whole pixels, 5 wide for 6 high where that fits exactly.
        {800, 600, Scaling::Integer, 0, 0, 800, 600},
        {1000, 700, Scaling::Integer, 20, 0, 960, 700},       // 6 x 7
        {700, 650, Scaling::Integer, 30, 75, 640, 500},       // 4 x 5
        {1920, 1080, Scaling::Integer, 320, 40, 1280, 1000},  // 8 x 10
        {1000, 2000, Scaling::Integer, 20, 650, 960, 700},    // 6 x 7: the width limits the height
        {1024, 768, Scaling::Integer, 32, 34, 960, 700},
        {160, 100, Scaling::Integer, 0, 0, 160, 100},
        // Too small for one pixel each: as Aspect.
        {100, 80, Scaling::Integer, 0, 2, 100, 75},
        {0, 480, Scaling::Aspect, 0, 0, 0, 0},
    };
    for (const Fit& f : kFits) {
        const auto r = FitPicture(f.w, f.h, f.scaling);
        EXPECT_EQ(r.x, f.x) << f.w << "x" << f.h;
        EXPECT_EQ(r.y, f.y) << f.w << "x" << f.h;
        EXPECT_EQ(r.w, f.pw) << f.w << "x" << f.h;
        EXPECT_EQ(r.h, f.ph) << f.w << "x" << f.h;
    }
}

// Integer scaling keeps the 4:3 shape as closely as whole pixels allow: no
// other choice of the same height is nearer to it.
TEST(WindowFit, WholePixelsAreTheNearestTo4To3) {
    for (int h = 100; h <= 2200; h += 37) {
        const auto r = FitPicture(4000, h, Scaling::Integer);
        const int py = r.h / 100, px = r.w / 160;
        EXPECT_EQ(r.w % 160, 0);
        EXPECT_EQ(r.h % 100, 0);
        for (int other = 1; other <= px + 2; ++other)
            EXPECT_LE(std::abs(px * 6 - py * 5), std::abs(other * 6 - py * 5)) << h;
    }
}

}  // namespace
