// SPDX-License-Identifier: MIT
// Where the window puts the picture in its drawable.
#pragma once

#include "host/run/options.h"

namespace host::window {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The program's picture: 160 x 100 pixels, shown at 4:3, so each pixel is
// 5 wide for 6 high.
constexpr int kPictureW = 160, kPictureH = 100;

// The picture's place in a drawable of w x h pixels, centred on black.
// Aspect: 4:3, as large as fits.  Integer: every pixel of the picture the
// same whole number of pixels wide and high, as large as fits, the widths
// the nearest to 5/6 of the heights (4:3 as closely as whole pixels allow);
// in a drawable too small for that, as Aspect.
Rect FitPicture(int w, int h, Scaling scaling);

}  // namespace host::window
