// SPDX-License-Identifier: MIT
// Text drawing with a font built in the test, the font file and WaitRetrace.
#include "video_fixture.h"

namespace {

using namespace video;
using videotest::ScreenPixel;

class FontTest : public videotest::VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        ClearScreen(0);
        videotest::MakeBarFont(font);
    }
    // The colours of the two bar pixels of each glyph drawn from x on row y,
    // one glyph every `step` pixels: 0 where nothing was drawn.
    std::vector<int> Bars(int x, int y, int count, int step = 3) const {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) {
            const int px = x + i * step;
            const int a = ScreenPixel(px, y), b = ScreenPixel(px + 1, y);
            out.push_back(a == b ? a : -1);
        }
        return out;
    }
    Font font{};
};

TEST_F(FontTest, EscapesChangeTheColourToTheEnd) {
    DrawText(font, 10, 5, "S\\FO\\7UND", 2);
    EXPECT_EQ(Bars(10, 5, 5), (std::vector<int>{2, 15, 7, 7, 7}));
    EXPECT_EQ(ScreenPixel(25, 5), 0);
    EXPECT_EQ(TextWidth(font, "S\\FO\\7UND"), 15);

    DrawText(font, 10, 20, "\\EEXCELLENT!", 3);
    EXPECT_EQ(Bars(10, 20, 11), (std::vector<int>{14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0}));
    EXPECT_EQ(TextWidth(font, "\\EEXCELLENT!"), 30);

    DrawText(font, 10, 30, "a\\cb\\dc", 3);  // small letters as capitals
    EXPECT_EQ(Bars(10, 30, 3), (std::vector<int>{3, 12, 13}));
}

TEST_F(FontTest, BackslashesAndUnknownEscapes) {
    DrawText(font, 0, 40, "A\\\\B", 4);  // one backslash glyph, five pixels wide
    EXPECT_EQ(Bars(0, 40, 2), (std::vector<int>{4, 4}));
    EXPECT_EQ(Bars(8, 40, 1), (std::vector<int>{4}));
    EXPECT_EQ(ScreenPixel(6, 40), 0);
    EXPECT_EQ(TextWidth(font, "A\\\\B"), 11);

    DrawText(font, 0, 50, "A\\GB", 5);  // the escape vanishes, the colour stays
    EXPECT_EQ(Bars(0, 50, 3), (std::vector<int>{5, 5, 0}));
    EXPECT_EQ(TextWidth(font, "A\\GB"), 6);

    DrawText(font, 0, 60, "AB\\", 6);  // a backslash at the very end is dropped
    EXPECT_EQ(Bars(0, 60, 3), (std::vector<int>{6, 6, 0}));
    EXPECT_EQ(TextWidth(font, "AB\\"), 6);
}

TEST_F(FontTest, OnlyTheFirstFortyCharactersCount) {
    const platform::Text text("123456789012345678901234567890123456789012345");
    DrawText(font, 0, 0, text, 9);
    // 40 glyphs of 3 pixels: up to x = 119, nothing from 120 on.
    EXPECT_EQ(ScreenPixel(117, 0), 9);
    EXPECT_EQ(ScreenPixel(120, 0), 0);
    EXPECT_EQ(TextWidth(font, text), 120);
}

TEST_F(FontTest, CentringWrapsTheStartAroundTheByte) {
    platform::Text thirty;  // ten glyphs: 30 pixels
    for (int i = 0; i < 10; ++i) thirty += 'X';
    DrawTextCentred(font, 43, 10, thirty, 7);
    EXPECT_EQ(ScreenPixel(27, 10), 0);
    EXPECT_EQ(ScreenPixel(28, 10), 7);

    // 20 glyphs of 5 pixels, 100 wide, centred on 10: starts at 216; the
    // glyphs from 216 to 251 lie beyond the picture and are clipped, the
    // pen wraps to 0 for the ninth glyph.
    font.widths[static_cast<int>('W')] = 5;
    platform::Text hundred;
    for (int i = 0; i < 20; ++i) hundred += 'W';
    DrawTextCentred(font, 10, 40, hundred, 11);
    EXPECT_EQ(ScreenPixel(0, 40), 11);
    EXPECT_EQ(ScreenPixel(5, 40), 11);
    EXPECT_EQ(ScreenPixel(159, 40), 0);
    for (int x = 0; x < 160; ++x) EXPECT_EQ(ScreenPixel(x, 41), 0);
}

TEST_F(FontTest, TransparentAndOpaqueGlyphs) {
    // Glyph 'H': rows 0 to 7 all 0x81 (the first and the eighth column).
    for (int r = 0; r < 8; ++r) font.glyphs['H' * 8 + r] = 0x81;
    FillRect(0, 0, 159, 20, 4);
    DrawGlyphTransparent(11, 0, 'H', 14, 128, font);  // odd x: the eighth column falls off
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(ScreenPixel(11, r), 14);
        for (int x = 12; x < 19; ++x) EXPECT_EQ(ScreenPixel(x, r), 4) << x;
        EXPECT_EQ(ScreenPixel(10, r), 4);
    }
    DrawGlyphTransparent(30, 0, 'H', 14, 128, font);  // even x: both columns
    EXPECT_EQ(ScreenPixel(30, 0), 14);
    EXPECT_EQ(ScreenPixel(37, 0), 14);

    // Opaque from an odd x: one pixel further left, 4 x 5 on the background colour.
    SetTextMode(font, 0x31);
    EXPECT_EQ(font.drawGlyph, &DrawGlyphOpaque);
    DrawText(font, 51, 10, "H", 15);
    for (int r = 0; r < 8; ++r)
        for (int x = 48; x < 56; ++x) {
            const bool box = r < 5 && x >= 50 && x < 54;
            const int expected = !box ? 4 : x == 50 ? 15 : 1;
            EXPECT_EQ(ScreenPixel(x, 10 + r), expected) << x << "," << r;
        }
    SetTextMode(font, 128);
    EXPECT_EQ(font.drawGlyph, &DrawGlyphTransparent);
}

TEST_F(FontTest, CodesAbove127DrawNothing) {
    const platform::Text text("\xC8\xC8");
    DrawText(font, 0, 0, text, 15);
    for (int i = 1; i < 16000; i += 2) ASSERT_EQ(page[i], 0) << i;
}

TEST(FontFile, LoadFontReadsGlyphsAndWidths) {
    harness::ScratchDir dir;
    std::string bytes(1200, '\0');
    for (int i = 0; i < 1024; ++i) bytes[i] = static_cast<char>(i * 7);
    for (int i = 0; i < 128; ++i) bytes[1024 + i] = static_cast<char>(i % 9 + 1);
    dir.Write("FONTSXYZ.DAT", bytes);
    harness::Pc pc;
    const int code = pc.Run([&] {
        const uint32_t free = platform::MemAvail();
        Font* f = LoadFont("FONTSXYZW");  // the name is cut to 8 characters
        EXPECT_GE(free - platform::MemAvail(), sizeof(Font));
        EXPECT_EQ(f->glyphs[5], 35);
        EXPECT_EQ(f->glyphs[1023], static_cast<uint8_t>(1023 * 7));
        EXPECT_EQ(f->widths[92], 92 % 9 + 1);
        EXPECT_EQ(f->backslashWidth, 92 % 9 + 1);
        EXPECT_EQ(f->textMode, 128);
        EXPECT_EQ(f->drawGlyph, &DrawGlyphTransparent);
        FreeFont(f);
        EXPECT_EQ(platform::MemAvail(), free);
    });
    EXPECT_EQ(code, 0);
}

TEST(FontFile, AMissingFontFileStopsAtTheOpen) {
    harness::ScratchDir dir;
    harness::Pc pc;
    EXPECT_EQ(pc.Run([] { LoadFont("FONTS"); }), 2);
    EXPECT_NE(pc.host().console.find("Runtime error 002"), std::string::npos);
}

TEST(FontFile, AShortFontFileStopsAtTheRead) {
    harness::ScratchDir dir;
    dir.Write("FONTS.DAT", std::string(1100, '\x01'));
    harness::Pc pc;
    EXPECT_EQ(pc.Run([] { LoadFont("FONTS"); }), 100);
    EXPECT_NE(pc.host().console.find("Runtime error 100"), std::string::npos);
}

// A status port whose retrace bit never rises.
class DeadStatus : public machine::PortDevice {
public:
    uint8_t In(uint16_t) override {
        ++reads;
        return 0x00;
    }
    void Out(uint16_t, uint8_t) override {}
    int reads = 0;
};

TEST(Retrace, WaitRetraceReturnsInRetraceOrAfter8191Polls) {
    harness::Pc pc(machine::MachineType::Cga);
    machine::Adapter& adapter = videotest::AdapterOf(pc.m());
    int early = 0;
    for (int i = 0; i < 40; ++i) {
        const uint64_t start = pc.m().Now();
        WaitRetrace();
        const uint64_t polls = pc.m().Now() - start;
        if (polls < 8191) {
            ++early;
            EXPECT_TRUE(adapter.InVerticalRetrace());
        } else {
            EXPECT_EQ(polls, 8191u);
        }
        for (int k = 0; k < 3000; ++k) platform::In8(0x3DA);  // on into the frame
    }
    EXPECT_GT(early, 0);

    DeadStatus dead;
    pc.m().Unmap(&adapter);
    pc.m().Map(0x3DA, 0x3DA, &dead);
    WaitRetrace();
    EXPECT_EQ(dead.reads, 8191);
    pc.m().Unmap(&dead);
}

}  // namespace
