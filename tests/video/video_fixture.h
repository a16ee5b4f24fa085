// SPDX-License-Identifier: MIT
// A virtual PC with the video unit's buffers ready, and readers of the
// picture's pixels on the screen and in the buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "harness/harness.h"
#include "harness/screen.h"
#include "machine/adapter.h"
#include "machine/renderer.h"
#include "machine/video_bios.h"
#include "platform/platform.h"
#include "video/video.h"

namespace videotest {

inline machine::Renderer& RendererOf(machine::Machine& m) { return *dynamic_cast<machine::Renderer*>(m.display); }
inline machine::Adapter& AdapterOf(machine::Machine& m) { return RendererOf(m).adapter(); }
inline machine::VideoBios& BiosOf(machine::Machine& m) { return *AdapterOf(m).bios; }

using harness::BufferPixel;
using harness::ScreenPixel;

// A tile sheet built in the test: tiles of `bytes` bytes each.
struct Sheet {
    std::vector<uint8_t> bytes;
    support::DataBlock block;
    Sheet(int tiles, int tileBytes) : bytes(static_cast<size_t>(tiles) * tileBytes, 0) {
        // Every cell transparent until a test paints it.
        for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] = 0xFF;
        Bind();
    }
    void Bind() {
        block.size = static_cast<uint16_t>(bytes.size());
        block.data = bytes.data();
        block.end = bytes.data() + bytes.size();
    }
    // Sets pixel (px, py) of tile `tile` to `colour` in both stored forms.
    void Paint(int tile, int size, int px, int py, uint8_t colour) {
        const int tileBytes = size == 3 ? 24 : 60;
        const int cells = size == 3 ? 2 : 3;
        uint8_t* t = bytes.data() + tile * tileBytes;
        // Odd-x form: pixel px is nibble px + 1 of the row.
        for (int form = 0; form < 2; ++form) {
            const int nibble = form == 0 ? px + 1 : px;
            uint8_t* cell = t + form * tileBytes / 2 + 2 * (py * cells + nibble / 2);
            if (nibble & 1) {
                cell[0] = static_cast<uint8_t>((cell[0] & 0x0F) | (colour << 4));
                cell[1] &= 0x0F;
            } else {
                cell[0] = static_cast<uint8_t>((cell[0] & 0xF0) | colour);
                cell[1] &= 0xF0;
            }
        }
    }
};

// A font built in the test: every glyph a two-pixel bar on row 0, 3 pixels
// wide; the backslash 5 wide.
inline void MakeBarFont(video::Font& font) {
    std::memset(&font, 0, sizeof font);
    for (int c = 0; c < 128; ++c) {
        font.glyphs[c * 8] = 0xC0;
        font.widths[c] = 3;
    }
    font.widths[92] = 5;
    font.backslashWidth = 5;
    video::SetTextMode(font, video::kTransparentText);
}

class VideoTest : public ::testing::Test {
protected:
    explicit VideoTest(machine::MachineType type = machine::MachineType::Vga) : pc(type) {}
    void SetUp() override {
        video::Buffer1 = static_cast<uint8_t*>(platform::GetMem(video::kBufferBytes));
        video::Buffer2 = static_cast<uint8_t*>(platform::GetMem(video::kBufferBytes));
        video::SetNormalRoles();
        page = platform::TextPage();
    }
    harness::Pc pc;
    uint8_t* page = nullptr;
};

}  // namespace videotest
