// SPDX-License-Identifier: MIT
// What the monitor shows: the picture mode on every colour adapter, blinking
// when the intensity switch is missing, the wrong picture with a wrong
// character height, text mode, change detection and the cost of a frame.
#include <chrono>

#include "video/video_fixture.h"
#include "harness/screen.h"

namespace {

using machine::MachineType;
using platform::Registers;

using harness::kTextRgb;

constexpr MachineType kColourMachines[] = {MachineType::Cga,     MachineType::Pcjr, MachineType::Tandy1000,
                                           MachineType::TandyTl, MachineType::Ega,  MachineType::Vga,
                                           MachineType::Mcga};

// The colour the monitor shows for picture pixel (x, y): the block of
// monitor pixels of its half of its cell, all its scan lines.
struct PixelBlock {
    bool uniform;
    uint32_t colour;
};
PixelBlock MonitorPixel(const machine::Picture& p, const machine::ScanGeometry& g, int x, int y) {
    const int cellLeft = (x >> 1) * g.dotWidth;
    const int halfDots = g.dotWidth >= 16 ? 8 : 4;  // the left half block's dots
    const int left = x & 1 ? cellLeft + halfDots : cellLeft;
    const int right = x & 1 ? cellLeft + g.dotWidth : cellLeft + halfDots;
    const uint32_t first = p.pixels[static_cast<size_t>(y * g.rowLines) * p.width + left];
    for (int line = y * g.rowLines; line < (y + 1) * g.rowLines; ++line)
        for (int d = left; d < right; ++d)
            if (p.pixels[static_cast<size_t>(line) * p.width + d] != first) return {false, first};
    return {true, first};
}

// Every picture pixel gets a colour; all 16 appear as left and as right pixels.
void DrawPattern() {
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            video::PutPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y), (x / 2 + y + (x & 1) * 5) % 16);
}
uint8_t PatternColour(int x, int y) { return static_cast<uint8_t>((x / 2 + y + (x & 1) * 5) % 16); }

// Lets emulated time pass until the blinking characters are shown (or hidden).
void WaitForBlinkPhase(machine::Renderer& r, bool on) {
    while (r.BlinkOn() != on) platform::Idle();
}

TEST(Renderer, ShowsThePictureOnEveryColourAdapter) {
    for (MachineType type : kColourMachines)
        for (const char* tail : {"", "/safe"}) {
            harness::Pc pc(type);
            pc.SetCommandTail(tail);
            machine::Renderer& renderer = videotest::RendererOf(pc.m());
            pc.Run([&] {
                video::InitVideo();
                video::EnterGraphicsMode();
                video::ClearScreen(0);
                DrawPattern();
                machine::Picture picture;
                renderer.Render(picture);
                const machine::ScanGeometry g = renderer.Geometry();
                int wrong = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 160; ++x) {
                        const PixelBlock b = MonitorPixel(picture, g, x, y);
                        if (!b.uniform || b.colour != kTextRgb[PatternColour(x, y)]) ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << static_cast<int>(type) << " " << tail;
                // The EGA's /safe picture leaves black rows below it.
                for (int line = 100 * g.rowLines; line < picture.height; ++line)
                    for (int d = 0; d < picture.width; ++d)
                        ASSERT_EQ(picture.pixels[static_cast<size_t>(line) * picture.width + d], 0u);
            });
        }
}

// Each adapter's own way of turning blinking back on, as a program that
// left out the intensity switch would leave it.
void BlinkAgain(MachineType type) {
    Registers r;
    switch (type) {
        case MachineType::Cga:
        case MachineType::Tandy1000:
        case MachineType::TandyTl: platform::Out8(0x3D8, 0x29); break;
        case MachineType::Pcjr:
            platform::In8(0x3DA);
            platform::Out8(0x3DA, 0x03);
            platform::Out8(0x3DA, 0x02);
            break;
        default:
            r.ax = 0x1003;
            r.bx = 0x0001;
            platform::Interrupt(0x10, r);
            break;
    }
}

TEST(Renderer, BlinksWithoutTheIntensitySwitch) {
    for (MachineType type : kColourMachines) {
        harness::Pc pc(type);
        machine::Renderer& renderer = videotest::RendererOf(pc.m());
        pc.Run([&] {
            video::InitVideo();
            video::EnterGraphicsMode();
            video::ClearScreen(0);
            video::PutPixel(10, 10, 12);
            video::PutPixel(11, 10, 9);  // attribute 0x9C: bit 7 set
            const machine::ScanGeometry g = renderer.Geometry();
            machine::Picture picture;

            // With the switch: background intensity, at every blink phase.
            for (bool phase : {true, false}) {
                WaitForBlinkPhase(renderer, phase);
                renderer.Render(picture);
                EXPECT_EQ(MonitorPixel(picture, g, 10, 10).colour, kTextRgb[12]) << static_cast<int>(type);
                EXPECT_EQ(MonitorPixel(picture, g, 11, 10).colour, kTextRgb[9]) << static_cast<int>(type);
            }
            BlinkAgain(type);
            WaitForBlinkPhase(renderer, true);
            renderer.Render(picture);
            EXPECT_EQ(MonitorPixel(picture, g, 10, 10).colour, kTextRgb[12]) << static_cast<int>(type);
            EXPECT_EQ(MonitorPixel(picture, g, 11, 10).colour, kTextRgb[1]) << static_cast<int>(type);
            WaitForBlinkPhase(renderer, false);
            EXPECT_TRUE(renderer.Changed());
            renderer.Render(picture);
            EXPECT_EQ(MonitorPixel(picture, g, 10, 10).colour, kTextRgb[1]) << static_cast<int>(type);
            EXPECT_EQ(MonitorPixel(picture, g, 11, 10).colour, kTextRgb[1]) << static_cast<int>(type);
        });
    }
}

TEST(Renderer, AWrongCharacterHeightShowsTheWrongPicture) {
    harness::Pc pc(MachineType::Vga);
    machine::Renderer& renderer = videotest::RendererOf(pc.m());
    pc.Run([&] {
        video::InitVideo();
        video::EnterGraphicsMode();
        video::ClearScreen(0);
        video::FillRect(0, 25, 159, 25, 14);  // row 25 yellow
        platform::Out16(0x3D4, 0x0709);       // 8 scan lines a row instead of 4
        machine::Picture picture;
        renderer.Render(picture);
        EXPECT_EQ(renderer.Geometry().rows, 50);
        // Row 25 now stands at lines 200 to 207, and only the half-block's
        // glyph shows there; the rows from 50 on are not shown at all.
        EXPECT_EQ(picture.pixels[static_cast<size_t>(200) * picture.width], kTextRgb[14]);
        EXPECT_EQ(picture.pixels[static_cast<size_t>(100) * picture.width], kTextRgb[0]);
    });
}

TEST(Renderer, TextModeShowsTheRomCharacters) {
    harness::Pc pc(MachineType::Vga);
    machine::Renderer& renderer = videotest::RendererOf(pc.m());
    uint8_t* page = platform::TextPage();
    page[2] = 'A';   // cell 1: the cursor stands in cell 0
    page[3] = 0x1E;  // yellow on blue
    machine::Picture picture;
    renderer.Render(picture);
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 400);
    EXPECT_FALSE(renderer.GraphicsActive());
    for (int r = 0; r < 16; ++r)
        for (int d = 0; d < 9; ++d) {
            const bool set = d < 8 && (machine::RomGlyphRow(16, 'A', r) & (0x80 >> d));
            EXPECT_EQ(picture.pixels[static_cast<size_t>(r) * 720 + 9 + d], set ? kTextRgb[14] : kTextRgb[1])
                << r << "," << d;
        }
}

TEST(Renderer, TheRomSetHasAGlyphForEveryPrintableCharacter) {
    std::vector<std::vector<uint8_t>> seen;
    for (int c = 0x21; c < 0x7F; ++c) {
        std::vector<uint8_t> rows;
        for (int r = 0; r < 8; ++r) rows.push_back(machine::RomGlyphRow(8, static_cast<uint8_t>(c), r));
        EXPECT_NE(*std::max_element(rows.begin(), rows.end()), 0) << c;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), rows), 0) << c;
        seen.push_back(rows);
    }
    for (int height : {8, 14, 16})
        for (int r = 0; r < height; ++r) {
            EXPECT_EQ(machine::RomGlyphRow(height, 0xDD, r), 0xF0);
            EXPECT_EQ(machine::RomGlyphRow(height, 0xDB, r), 0xFF);
            EXPECT_EQ(machine::RomGlyphRow(height, ' ', r), 0x00);
        }
}

TEST(Renderer, ChangedFollowsThePageAndTheRegisters) {
    harness::Pc pc(MachineType::Cga);
    machine::Renderer& renderer = videotest::RendererOf(pc.m());
    machine::Picture picture;
    EXPECT_TRUE(renderer.Changed());
    renderer.Render(picture);
    EXPECT_FALSE(renderer.Changed());
    platform::TextPage()[1001] = 0x4F;
    EXPECT_TRUE(renderer.Changed());
    renderer.Render(picture);
    EXPECT_FALSE(renderer.Changed());
    platform::Out8(0x3D8, 0x09);
    EXPECT_TRUE(renderer.Changed());
}

}  // namespace
