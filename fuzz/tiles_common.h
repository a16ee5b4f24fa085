// SPDX-License-Identifier: MIT
// The tile operations over every tile number at both parities of x, on the
// screen and into the Scene.
#pragma once

#include <cstdint>

#include "video/video.h"

namespace fuzz {

inline void DrawEveryTile3() {
    for (int tile = 0; tile < 256; ++tile) {
        const auto t = static_cast<uint8_t>(tile);
        for (uint8_t x : {1, 2, 82, 157}) {
            video::PutTile3(x, 0, t);
            video::PutTile3(x, 97, t);
            video::DrawTile3(x, 90, t);
        }
    }
}

inline void DrawEveryTile5() {
    for (int tile = 0; tile < 256; ++tile) {
        const auto t = static_cast<uint8_t>(tile);
        for (uint8_t x : {0, 1, 86, 154}) {
            video::PutTile5(x, 0, t);
            video::PutTile5(x, 95, t);
            video::DrawTile5(x, 68, t);
        }
    }
}

}  // namespace fuzz
