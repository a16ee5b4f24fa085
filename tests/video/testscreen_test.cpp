// SPDX-License-Identifier: MIT
// A test screen in the picture mode on each colour adapter: colour bars,
// tiles of the game's sheets (or of a small sheet of the test's own while
// the data files are not there), text lines in the game's font (or in the
// ROM set's glyphs).  The bars are checked on the rendered picture; with
// ZUBI_VIDEO_SNAPS=DIR in the environment the pictures are saved there as
// PNG files, one per adapter, for looking at.
#include <cstdlib>
#include <filesystem>

#include "host/output/snapshot.h"
#include "support/datafile.h"
#include "video_fixture.h"
#include "harness/screen.h"

namespace {

using machine::MachineType;

bool GameFile(const char* name) { return std::filesystem::exists(std::string(ZUBI_GAME_DIR) + "/" + name); }

support::DataBlock g_sprites, g_mapTiles;

void DrawTestScreen(const videotest::Sheet& fallback, video::Font& font) {
    using namespace video;
    ClearScreen(0);
    // Sixteen colour bars of 10 pixels, and two rows of single pixels in
    // alternating colours: every half of every cell shows on its own.
    for (int i = 0; i < 16; ++i)
        FillRect(static_cast<uint8_t>(10 * i), 0, static_cast<uint8_t>(10 * i + 9), 15, static_cast<uint8_t>(i));
    for (int x = 0; x < 160; ++x) {
        PutPixel(static_cast<uint8_t>(x), 17, x & 1 ? 15 : 4);
        PutPixel(static_cast<uint8_t>(x), 18, x & 1 ? 1 : 14);
    }
    DrawBox(0, 20, 159, 99, 9);

    // Map tiles in a row, sprite tiles in rows (the game's sheets when built).
    const support::DataBlock* map = g_mapTiles.data ? &g_mapTiles : nullptr;
    const support::DataBlock* sprites = g_sprites.data ? &g_sprites : &fallback.block;
    if (map != nullptr) {
        TileSheet = map;
        const int tiles = std::min(map->size / kTile3Bytes, 38);
        for (int i = 0; i < tiles; ++i) PutTile3(static_cast<uint8_t>(3 + 4 * i), 23, static_cast<uint8_t>(i));
    }
    TileSheet = sprites;
    const int tiles = std::min(sprites->size / kTile5Bytes, 3 * 25);
    for (int i = 0; i < tiles; ++i)
        PutTile5(static_cast<uint8_t>(3 + 6 * (i % 25) + (i / 25) % 2), static_cast<uint8_t>(28 + 6 * (i / 25)),
                 static_cast<uint8_t>(i));
    // Two figures through the Scene, the way the game moves them.
    SetNormalRoles();
    ClearBackground();
    CopyBackgroundToScene();
    DrawTile5(130, 80, 0);
    DrawTile5(137, 81, static_cast<uint8_t>(tiles > 66 ? 66 : 1));
    ShowBlock8x8(130, 80);
    ShowBlock8x8(137, 81);

    DrawText(font, 4, 48, "ZUBI ZUBI \\Ein colour\\7, \\Bon the \\Ctest", 15);
    DrawTextCentred(font, 80, 58, "\\ACENTRED LINE 0123456789", 7);
    SetTextMode(font, 1);
    FillRect(4, 68, 60, 74, 1);
    DrawText(font, 6, 69, "1234567", 15);
    SetTextMode(font, kTransparentText);
    DrawText(font, 4, 80, "abcdefghijklmnopqrstuvwxyz", 11);
}

TEST(TestScreen, EachColourAdapterShowsTheTestScreen) {
    const char* snaps = std::getenv("ZUBI_VIDEO_SNAPS");
    const struct {
        MachineType type;
        const char* name;
        const char* tail;
    } adapters[] = {{MachineType::Cga, "cga", ""},
                    {MachineType::Pcjr, "pcjr", ""},
                    {MachineType::Tandy1000, "tandy1000", ""},
                    {MachineType::TandyTl, "tandytl", ""},
                    {MachineType::Ega, "ega", ""},
                    {MachineType::Ega, "ega-safe", "/safe"},
                    {MachineType::Vga, "vga", ""},
                    {MachineType::Vga, "vga-safe", "/safe"},
                    {MachineType::Mcga, "mcga", ""}};

    // A sheet of the test's own: a ring and a dot.
    videotest::Sheet fallback(2, video::kTile5Bytes);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (x == 0 || x == 4 || y == 0 || y == 4) fallback.Paint(0, 5, x, y, 14);
    fallback.Paint(1, 5, 2, 2, 12);

    harness::ScratchDir dir;
    dir.CopyGameData();
    for (const auto& a : adapters) {
        harness::Pc pc(a.type);
        pc.SetCommandTail(a.tail);
        machine::Renderer& renderer = videotest::RendererOf(pc.m());
        const int code = pc.Run([&] {
            video::InitVideo();
            g_sprites = {};
            g_mapTiles = {};
            if (GameFile("SPRITES.DAT")) support::LoadDataFile(g_sprites, "SPRITES");
            if (GameFile("MAPTILES.DAT")) support::LoadDataFile(g_mapTiles, "MAPTILES");
            video::Font* font = nullptr;
            video::Font rom{};
            if (GameFile("FONTS.DAT")) {
                font = video::LoadFont("FONTS");
            } else {
                for (int c = 0; c < 128; ++c) {
                    for (int r = 0; r < 8; ++r)
                        rom.glyphs[c * 8 + r] = machine::RomGlyphRow(8, static_cast<uint8_t>(c), r);
                    rom.widths[c] = 8;
                }
                video::SetTextMode(rom, video::kTransparentText);
                font = &rom;
            }
            video::EnterGraphicsMode();
            DrawTestScreen(fallback, *font);

            machine::Picture picture;
            renderer.Render(picture);
            const machine::ScanGeometry g = renderer.Geometry();
            for (int i = 0; i < 16; ++i) {
                const int x = (10 * i + 5) / 2 * g.dotWidth + 2, line = 8 * g.rowLines;
                EXPECT_EQ(picture.pixels[static_cast<size_t>(line) * picture.width + x], harness::kTextRgb[i])
                    << a.name << " bar " << i;
            }
            // Row 17: light red and white pixels alternate in every cell.
            const size_t row17 = static_cast<size_t>(17 * g.rowLines) * picture.width;
            EXPECT_EQ(picture.pixels[row17 + 0], harness::kTextRgb[4]) << a.name;
            EXPECT_EQ(picture.pixels[row17 + g.dotWidth - 1], harness::kTextRgb[15]) << a.name;
            if (snaps != nullptr) {
                std::filesystem::create_directories(snaps);
                EXPECT_TRUE(host::SavePng(pc.m(), std::string(snaps) + "/testscreen-" + a.name + ".png"));
            }
        });
        EXPECT_EQ(code, 0) << a.name << pc.host().console;
    }
}

}  // namespace

namespace {

// The BIOS text mode with every printable character, in a few colours: what
// the console phase of the program shows on each adapter.
TEST(TestScreen, TextModeShowsReadableCharacters) {
    const char* snaps = std::getenv("ZUBI_VIDEO_SNAPS");
    const struct {
        MachineType type;
        const char* name;
        int width, height;
    } adapters[] = {{MachineType::Cga, "cga", 640, 200},
                    {MachineType::Ega, "ega", 640, 350},
                    {MachineType::Vga, "vga", 720, 400},
                    {MachineType::Mcga, "mcga", 640, 400},
                    {MachineType::Mda, "mda", 720, 350}};
    for (const auto& a : adapters) {
        harness::Pc pc(a.type);
        uint8_t* page = platform::MemoryAt(a.type == MachineType::Mda ? 0xB000 : 0xB800, 0);
        const uint8_t colours[] = {0x07, 0x0F, 0x1E, 0x4F, 0x70, 0x0A};
        for (int c = 0x20; c < 0x7F; ++c) {
            const int cell = (c - 0x20) / 32 * 160 + (c - 0x20) % 32 * 2 + 82;
            page[2 * cell] = static_cast<uint8_t>(c);
            page[2 * cell + 1] = colours[(c - 0x20) / 16 % 6];
        }
        const char* line = "Video card detected: VGA   ZUBI ZUBI  Version 1.0";
        for (int i = 0; line[i]; ++i) {
            page[2 * (8 * 80 + 1 + i)] = static_cast<uint8_t>(line[i]);
            page[2 * (8 * 80 + 1 + i) + 1] = 0x07;
        }
        machine::Picture picture;
        videotest::RendererOf(pc.m()).Render(picture);
        EXPECT_EQ(picture.width, a.width) << a.name;
        EXPECT_EQ(picture.height, a.height) << a.name;
        if (snaps != nullptr) {
            std::filesystem::create_directories(snaps);
            EXPECT_TRUE(host::SavePng(pc.m(), std::string(snaps) + "/textmode-" + a.name + ".png"));
        }
    }
}

}  // namespace
