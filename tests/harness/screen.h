// SPDX-License-Identifier: MIT
// The picture as tests read it: pixels of the text page and of the picture
// buffers, and the colours of the standard text palette.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace harness {

// The 16 colours of the colour text palette as the monitor shows them.
constexpr uint32_t kTextRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The colour of pixel (x, y) of the screen: the attribute nibbles of the
// text page, the even-x pixel in the low one.
inline uint8_t ScreenPixel(int x, int y) {
    const uint8_t cell = platform::TextPage()[y * 160 + (x | 1)];
    return x & 1 ? cell >> 4 : cell & 0x0F;
}
// The colour of pixel (x, y) of an 8,000-byte picture buffer.
inline uint8_t BufferPixel(const uint8_t* buffer, int x, int y) {
    const uint8_t cell = buffer[y * 80 + (x >> 1)];
    return x & 1 ? cell >> 4 : cell & 0x0F;
}

}  // namespace harness
