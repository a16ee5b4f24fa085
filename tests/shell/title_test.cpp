// SPDX-License-Identifier: MIT
// The title screen: its layout, its animation schedule and its keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/ghosts.h"
#include "game/maze.h"
#include "game/play_world.h"
#include "harness/harness.h"
#include "machine/keyboard.h"
#include "shell/scores.h"
#include "shell/title.h"
#include "sound/device.h"
#include "support/console.h"
#include "support/gamestate.h"

namespace {

using play_world::ScreenPixel;

// Whether the screen shows tile `t` of a sheet file with its top-left at
// (x, y): every pixel the tile draws has the tile's colour there.  Answers
// false for a tile that draws nothing.
bool Shows(const std::string& sheet, int tileBytes, int t, int x, int y) {
    // A tile is stored in two forms of equal size. 60 bytes are 2 forms of 5 rows with 3 cells, 24
    // bytes are 2 forms of 3 rows with 2 cells; a cell is a value byte and a mask byte and covers
    // two pixels.
    const int size = tileBytes == 60 ? 5 : 3;
    const int cells = size == 5 ? 3 : 2;
    // The first form serves odd x, the second even x. Tile 76 at x = 2 therefore starts at 76 * 60
    // + 30 = 4590.
    const int form = t * tileBytes + (x % 2 == 0 ? tileBytes / 2 : 0);
    int drawn = 0;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < cells; ++c) {
            const auto value = static_cast<uint8_t>(sheet[form + 2 * (cells * r + c)]);
            const auto mask = static_cast<uint8_t>(sheet[form + 2 * (cells * r + c) + 1]);
            for (int half = 0; half < 2; ++half) {
                // A mask half that is not 0 keeps the background, so whatever the screen shows
                // there is accepted.
                if (((mask >> (4 * half)) & 0x0F) != 0) continue;
                // The low half of a byte is the left pixel. Cells start at even columns: with x =
                // 37 the first cell covers 36 and 37, so an odd position depends on the form and
                // not on the address.
                const int px = 2 * ((x >> 1) + c) + half;
                if (ScreenPixel(px, y + r) != ((value >> (4 * half)) & 0x0F)) return false;
                ++drawn;
            }
        }
    return drawn > 0;
}

// Relies on LeftmostOf giving a negative number when the colour does not occur in the area.
bool Has(uint8_t colour, int x1, int y1, int x2, int y2) { return play_world::LeftmostOf(colour, x1, y1, x2, y2) >= 0; }

// Both corners belong to the area, and blank means colour 0.
bool Blank(int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (ScreenPixel(x, y) != 0) return false;
    return true;
}

// The outline of the running lights, counter-clockwise from the top right.
std::vector<std::pair<int, int>> LightsOutline() {
    // The order matters, as the animation test compares each pixel with the one before it. Every
    // corner is listed once: 71 + 31 + 70 + 30 pixels make 202.
    std::vector<std::pair<int, int>> o;
    for (int x = 157; x >= 87; --x) o.emplace_back(x, 29);
    for (int y = 30; y <= 60; ++y) o.emplace_back(87, y);
    for (int x = 88; x <= 157; ++x) o.emplace_back(x, 60);
    for (int y = 59; y >= 30; --y) o.emplace_back(157, y);
    return o;
}

class Title : public testing::Test {
protected:
    Title() {
        // The data files must be in the directory before they are read here. The tests compare the
        // screen with these same sheets.
        dir.CopyGameData();
        sprites = dir.Read("SPRITES.DAT");
        maptiles = dir.Read("MAPTILES.DAT");
    }
    // The play world with the default score table.
    void SetUp(bool sound = true) {
        // This SetUp takes a parameter, so it does not override the one of testing::Test and the
        // framework does not call it. Each test calls it inside pc.Run, once the machine is there.
        play_world::SetUpPlay();
        shell::SetDefaultScores(shell::Scores);
        game::SoundOn = sound;
    }
    harness::ScratchDir dir;
    std::string sprites, maptiles;
};

TEST_F(Title, TheScreenMatchesItsLayout) {
    harness::Pc pc;
    pc.Run([&] {
        SetUp();
        // Level and lives start at values the title does not use, so the checks below show that
        // DrawTitleScreen resets both.
        game::Level = 4;
        game::Lives = 1;
        shell::Scores.entries[0].isDefault = 0;  // a player's best score
        shell::Scores.entries[1].isDefault = 0;
        shell::Scores.lastScore = 4321;
        shell::DrawTitleScreen();
        EXPECT_EQ(game::Level, 0);
        EXPECT_EQ(game::Lives, 3);
        EXPECT_EQ(support::TickCounter, 0);

        // Tiles 56 to 63 stand side by side, 6 pixels apart, from x = 37 to x = 79.
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(Shows(sprites, 60, 56 + i, 37 + 6 * i, 94)) << "fruit " << i;
        // Each word is built of two rows of tiles, from 96 at y = 3 and from 102 at y = 8. The
        // second word repeats the same tiles 36 pixels to the right.
        for (int i = 0; i < 6; ++i) {
            if (i < 5) {  // tile 80 covers the last column of the first word
                EXPECT_TRUE(Shows(sprites, 60, 96 + i, 91 + 5 * i, 3)) << "artwork " << i;
                EXPECT_TRUE(Shows(sprites, 60, 102 + i, 91 + 5 * i, 8)) << "artwork " << i;
            }
            EXPECT_TRUE(Shows(sprites, 60, 96 + i, 127 + 5 * i, 3)) << "artwork " << i;
            EXPECT_TRUE(Shows(sprites, 60, 102 + i, 127 + 5 * i, 8)) << "artwork " << i;
        }
        EXPECT_TRUE(Shows(sprites, 60, 80, 120, 7));
        EXPECT_TRUE(Shows(maptiles, 24, 32, 101, 74));  // the dot beside "10 POINTS"
        EXPECT_TRUE(Shows(sprites, 60, 76, 2, 94));     // two spare lives
        EXPECT_TRUE(Shows(sprites, 60, 76, 8, 94));
        // Of three lives only two are drawn as spare ones; a third icon would begin at x = 14.
        EXPECT_TRUE(Blank(14, 94, 26, 99));
        EXPECT_TRUE(Blank(101, 80, 103, 82));  // the pellet waits for the blinking
        EXPECT_TRUE(Blank(90, 32, 94, 56));    // the ghost icons for the first ghost step
        EXPECT_TRUE(Blank(87, 29, 88, 60));    // the lights for their first update

        // The rows are 7 pixels apart, at y = 32, 39, 46 and 53. The name is in the bright variant
        // of the ghost's colour, which is the colour plus 8, and the character in the colour
        // itself, so the plain colour must not occur left of x = 127.
        for (int i = 0; i < 4; ++i) {
            const game::GhostRow& g = game::GhostTable[i];
            const int y = 32 + 7 * i;
            EXPECT_TRUE(Has(g.Colour + 8, 98, y, 126, y + 5)) << g.Name;
            EXPECT_TRUE(Has(g.Colour, 127, y, 157, y + 5)) << g.Character;
            EXPECT_FALSE(Has(g.Colour, 98, y, 126, y + 5)) << g.Name;
        }
        EXPECT_TRUE(Has(7, 98, 15, 157, 19));  // "ENTER TO PLAY"
        EXPECT_TRUE(Has(7, 103, 21, 157, 25));
        EXPECT_TRUE(Has(7, 107, 73, 157, 77));
        EXPECT_TRUE(Has(7, 107, 79, 157, 83));

        // The panel: a light blue frame with rounded corners, blue inside.
        EXPECT_EQ(ScreenPixel(16, 40), 9);
        EXPECT_EQ(ScreenPixel(69, 40), 9);
        EXPECT_EQ(ScreenPixel(40, 14), 9);
        EXPECT_EQ(ScreenPixel(40, 72), 9);
        for (auto [x, y] : {std::pair{16, 14}, {16, 72}, {69, 14}, {69, 72}}) EXPECT_EQ(ScreenPixel(x, y), 0);
        EXPECT_EQ(ScreenPixel(17, 15), 1);
        EXPECT_EQ(ScreenPixel(68, 71), 1);
        EXPECT_TRUE(Has(7, 23, 18, 60, 22));  // "HIGH SCORES"
        // The best entry white with yellow initials, a player's entry below
        // light grey, the defaults light blue.
        EXPECT_TRUE(Has(15, 19, 25, 50, 29));
        EXPECT_TRUE(Has(14, 51, 25, 68, 29));
        EXPECT_FALSE(Has(9, 19, 25, 68, 29));
        EXPECT_TRUE(Has(7, 19, 31, 68, 35));
        EXPECT_FALSE(Has(9, 19, 31, 68, 35));
        // Entry i is written at y = 25 + 6 * i, so entry 2 fills rows 37 to 41. Colour 7 must be
        // absent because it marks a player's entry.
        for (int i = 2; i < 5; ++i) {
            EXPECT_TRUE(Has(9, 19, 25 + 6 * i, 50, 29 + 6 * i)) << i;
            EXPECT_TRUE(Has(9, 51, 25 + 6 * i, 68, 29 + 6 * i)) << i;
            EXPECT_FALSE(Has(7, 19, 25 + 6 * i, 68, 29 + 6 * i)) << i;
        }
        EXPECT_TRUE(Has(7, 20, 57, 66, 61));  // "LAST SCORE"
        EXPECT_TRUE(Has(3, 20, 64, 66, 68));

        // The sound switch: "S" grey, "O" white, "ON" green.
        EXPECT_TRUE(Has(7, 107, 94, 110, 98));
        EXPECT_TRUE(Has(15, 107, 94, 128, 98));
        EXPECT_TRUE(Has(10, 129, 94, 142, 98));
        // Only the switch is drawn again here. The green of "ON" has to be gone, which shows that
        // the old text is cleared before the red one is written.
        game::SoundOn = false;
        shell::DrawSoundIndicator();
        EXPECT_FALSE(Has(10, 107, 94, 142, 98));
        EXPECT_TRUE(Has(4, 129, 94, 142, 98));
    });
}

TEST_F(Title, TheAnimationKeepsItsSchedule) {
    harness::Pc pc;
    pc.Run([&] {
        SetUp();
        // The pellet steps checked below count from a blink counter of 0, so it is set here and
        // not left to earlier code.
        game::BlinkCounter = 0;
        shell::DrawTitleScreen();
        shell::TitleState state;
        std::map<std::pair<int, int>, uint8_t> firstLights;
        const auto outline = LightsOutline();
        for (int step = 1; step <= 64; ++step) {
            shell::AnimationStep(state);
            // The phase runs through 32 steps and then starts again at 0. The 64 steps of the loop
            // cover two rounds, which shows that the schedule repeats.
            EXPECT_EQ(state.phase, step % 32);
            // The ghost icons: first at step 16 with their second frame.
            if (step < 16) {
                EXPECT_TRUE(Blank(90, 32, 94, 56)) << step;
            }
            if (step % 16 == 0) {
                // Steps 16 and 48 show the second frame, 32 and 64 the first. A ghost's tiles
                // start at 8 times its number, so ghost 2 with frame 1 is tile 17.
                const int frame = step % 32 == 0 ? 0 : 1;
                for (int g = 0; g < 4; ++g) {
                    EXPECT_TRUE(Shows(sprites, 60, 8 * g + frame, 90, 32 + 7 * g)) << step;
                }
            }
            // The pellets: the counter reaches 3 at step 20, 0 at step 44.
            if (step < 20 || (step >= 44 && step < 64)) {
                EXPECT_TRUE(Blank(101, 80, 103, 82)) << step;
            }
            if (step >= 20 && step < 44) {
                EXPECT_TRUE(Shows(maptiles, 24, 33, 101, 80)) << step;
                for (const game::PelletEntry& p : game::PelletTable)
                    EXPECT_TRUE(Shows(maptiles, 24, 33, p.x, p.y)) << step;
            }
            if (step == 44) {
                for (const game::PelletEntry& p : game::PelletTable) EXPECT_TRUE(Blank(p.x, p.y, p.x + 2, p.y + 2));
            }
            // ENTER and ESC swap their greens every 16 steps from step 8.
            if (step == 8 || step == 40) {
                // Colour 2 is the dark green and 10 the bright one. At step 8 ENTER is dark and
                // ESC bright, at step 24 the other way round, and steps 40 and 56 repeat this 32
                // steps later.
                EXPECT_TRUE(Has(2, 98, 15, 118, 19));
                EXPECT_FALSE(Has(10, 98, 15, 118, 19));
                EXPECT_TRUE(Has(10, 103, 21, 116, 25));
            }
            if (step == 24 || step == 56) {
                EXPECT_TRUE(Has(10, 98, 15, 118, 19));
                EXPECT_FALSE(Has(2, 98, 15, 118, 19));
                EXPECT_TRUE(Has(2, 103, 21, 116, 25));
            }
            // The lights: every pixel of the frame lit at step 1; at step 9 the
            // pattern has moved one pixel counter-clockwise.
            if (step == 1) {
                for (auto p : outline) firstLights[p] = ScreenPixel(p.first, p.second);
                int lit = 0;
                for (auto& [p, c] : firstLights) lit += c != 0;
                // Without this, a frame that stays black would pass the comparisons at steps 8 and
                // 9, since black equals black.
                EXPECT_GT(lit, 100);
            }
            if (step == 8) {
                for (auto p : outline) EXPECT_EQ(ScreenPixel(p.first, p.second), firstLights[p]) << "moved early";
            }
            if (step == 9) {
                for (size_t i = 0; i < outline.size(); ++i) {
                    const auto [x, y] = outline[i];
                    const bool corner = (x == 87 || x == 157) && (y == 29 || y == 60);
                    // Corners are not compared. As the outline starts with the corner (157, 29),
                    // this also keeps outline[i - 1] from being reached with i = 0.
                    if (corner) continue;
                    // Each pixel now has the colour its predecessor had at step 1: (100, 29) shows
                    // what (101, 29) showed.
                    EXPECT_EQ(ScreenPixel(x, y), firstLights[outline[i - 1]]) << x << "," << y;
                }
            }
        }
    });
}

// The bytes sent to the MIDI interface's data port.
std::string MidiData(harness::Pc& pc) {
    // Collects every byte written to port 0x330 since `writes` was last cleared. Word writes and
    // other ports are left out.
    std::string s;
    for (const auto& w : pc.host().writes)
        if (w.port == 0x330 && !w.word) s += static_cast<char>(w.value);
    return s;
}

TEST_F(Title, TheMt32DisplayBlinksItsAsterisksAndNoOtherDeviceGetsAText) {
    for (sound::SoundDevice device : {sound::kMt32, sound::kGeneralMidi, sound::kAdlib}) {
        harness::Pc pc;
        std::string atStep30, atStep62, atStep64;
        pc.Run([&] {
            SetUp();
            sound::Device = device;
            // MidiData looks at port 0x330, so the base port has to be the same for all three
            // devices.
            sound::BasePort = 0x330;
            sound::MidiClass = device != sound::kAdlib;
            shell::DrawTitleScreen();
            shell::TitleState state;
            for (int step = 1; step <= 64; ++step) {
                shell::AnimationStep(state);
                // Drops what was sent up to step 29, so that atStep30 holds the bytes of step 30
                // alone. The list is not cleared again: atStep62 contains both texts.
                if (step == 29) pc.host().writes.clear();
                if (step == 30) atStep30 = MidiData(pc);
                if (step == 62) atStep62 = MidiData(pc);
            }
            atStep64 = MidiData(pc);
            // Two texts in 64 steps, at step 30 and 32 steps later at step 62; a device that gets
            // no text does not count any.
            EXPECT_EQ(state.displayCount, device == sound::kMt32 ? 2 : 0);
        });
        if (device == sound::kMt32) {
            // The text is searched for and not compared as a whole, since the message around it is
            // sent through the same port. Blanks stand where the second text has its asterisks.
            EXPECT_NE(atStep30.find("     ZUBI  ZUBI     "), std::string::npos);
            EXPECT_EQ(atStep30.find('*'), std::string::npos);
            EXPECT_NE(atStep62.find("***  ZUBI  ZUBI  ***"), std::string::npos);
            // Nothing was added to the list after step 62, so the text is sent once and not at
            // every step.
            EXPECT_EQ(atStep64, atStep62);
        } else {
            EXPECT_EQ(atStep64, "") << static_cast<int>(device);
        }
    }
}

TEST_F(Title, EscLeavesSilentlyAndDropsKeysTypedAhead) {
    harness::Pc pc;
    bool waiting = true;
    pc.Run([&] {
        SetUp();
        const uint64_t t = pc.m().Ticks();
        pc.host().KeyAt(t + 40, *machine::KeyByName("Esc"));
        // The "x" comes at the same tick as Esc and is queued behind it. The loop ends on Esc and
        // must not leave the "x" for whatever reads the keyboard next.
        pc.host().KeyAt(t + 40, *machine::KeyForChar('x'));
        shell::TitleLoop();
        waiting = support::KeyPressed();
        EXPECT_LT(pc.m().Ticks(), t + 60);
        EXPECT_TRUE(game::SoundOn);
        EXPECT_EQ(game::Score, 0);
    });
    EXPECT_FALSE(waiting);
}

TEST_F(Title, OAndTheEndKeyToggleTheSound) {
    harness::Pc pc;
    pc.Run([&] {
        // Sound starts off, so the checks below also show that TitleLoop switches it on when it
        // begins.
        SetUp(false);
        const uint64_t t = pc.m().Ticks();
        pc.host().KeyAt(t + 40, *machine::KeyByName("End"));  // 0, then 79: "O"
        pc.host().KeyAt(t + 80, *machine::KeyByName("Esc"));
        shell::TitleLoop();
        EXPECT_FALSE(game::SoundOn);  // on at the start, then switched off
        EXPECT_TRUE(Has(4, 129, 94, 142, 98));
        // The second loop starts with the sound on again, so three presses take it off, on and
        // off. Had it stayed off from the first loop, it would end on. Both "o" and "O" must
        // count.
        pc.host().KeyAt(pc.m().Ticks() + 10, *machine::KeyForChar('o'));
        pc.host().KeyAt(pc.m().Ticks() + 20, *machine::KeyForChar('O'));
        pc.host().KeyAt(pc.m().Ticks() + 30, *machine::KeyForChar('o'));
        pc.host().KeyAt(pc.m().Ticks() + 40, *machine::KeyByName("Esc"));
        shell::TitleLoop();
        EXPECT_FALSE(game::SoundOn);
        EXPECT_TRUE(Has(4, 129, 94, 142, 98));
    });
}

TEST_F(Title, EnterPlaysAGameAndTheTitleReturnsAfterIt) {
    harness::Pc pc;
    bool readyShown = false;
    uint64_t enterAt = 0;
    // TitleLoop does not return while the game runs, so the play screen is looked at from the tick
    // hook, 60 ticks after Enter. enterAt is 0 until the run sets it, which keeps the hook idle.
    pc.host().onTick = [&](uint64_t tick) {
        if (enterAt != 0 && tick == enterAt + 60) readyShown = Has(14, 20, 50, 66, 56);
    };
    pc.Run([&] {
        SetUp();
        const uint64_t t = pc.m().Ticks();
        enterAt = t + 40;
        pc.host().KeyAt(t + 40, *machine::KeyByName("Enter"));
        // The same key has two meanings: the first Esc ends the game, the second the title loop.
        // The wide gap gives the game time to end and the title time to return before the second
        // one arrives.
        pc.host().KeyAt(t + 400, *machine::KeyByName("Esc"));   // ends the game
        pc.host().KeyAt(t + 4000, *machine::KeyByName("Esc"));  // ends the title loop
        shell::TitleLoop();
        // Shows that the first Esc, at t + 400, did not leave the title loop as well.
        EXPECT_GE(pc.m().Ticks(), t + 4000);
        EXPECT_EQ(game::Level, 0);
        EXPECT_EQ(game::Lives, 3);
        EXPECT_TRUE(Has(9, 19, 25, 50, 29));  // the title's panel again
    });
    EXPECT_TRUE(readyShown);
}

}  // namespace
