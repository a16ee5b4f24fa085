// SPDX-License-Identifier: MIT
// The keys of a game: steering, ESC and the sound switch.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "support/timer.h"
#include "machine/keyboard.h"
#include "sound/music.h"

namespace {

using namespace game;

void Press(const char* name) { machine::Machine::Current().keyboard().Push(*machine::KeyByName(name)); }

TEST(PlayKeys, DirectionKeysSetTheRequestOneKeyAPass) {
    struct Case {
        const char* key;
        Direction want;
        uint8_t answer;  // what PollPlayKeys answers
    };
    const Case cases[] = {
        {"Up", Up, 0},    {"Right", Right, 0}, {"Down", Down, 0}, {"Left", Left, 0}, {"w", Up, 'w'},   {"W", Up, 'W'},
        {"8", Up, '8'},   {"d", Right, 'd'},   {"D", Right, 'D'}, {"6", Right, '6'}, {"s", Down, 's'}, {"S", Down, 'S'},
        {"2", Down, '2'}, {"a", Left, 'a'},    {"A", Left, 'A'},  {"4", Left, '4'},
    };
    gametest::WithPlayer([&] {
        EXPECT_EQ(input::PollPlayKeys(), 0);  // nothing waiting
        for (const Case& k : cases) {
            Player.RequestedDirection = Opposite(k.want);
            Press(k.key);
            EXPECT_EQ(input::PollPlayKeys(), k.answer) << k.key;
            EXPECT_EQ(Player.RequestedDirection, k.want) << k.key;
        }
        // Keys typed faster than the loop polls wait their turn.
        Press("Up");
        Press("Down");
        input::PollPlayKeys();
        EXPECT_EQ(Player.RequestedDirection, Up);
        input::PollPlayKeys();
        EXPECT_EQ(Player.RequestedDirection, Down);
        // Other keys steer nothing; ENTER does nothing in a game.
        for (const char* other : {"Home", "F1", "Enter", "x", "Space"}) {
            Press(other);
            input::PollPlayKeys();
            EXPECT_EQ(Player.RequestedDirection, Down) << other;
            EXPECT_EQ(Lives, 3) << other;
        }
    });
}

TEST(PlayKeys, EscEndsTheGame) {
    gametest::WithPlayer([] {
        Press("Esc");
        EXPECT_EQ(input::PollPlayKeys(), 27);
        EXPECT_EQ(Lives, 0);
    });
}

// Whether the sound indicator's switch area shows colour `c`.
bool IndicatorShows(uint8_t c) {
    for (int y = 94; y <= 98; ++y)
        for (int x = 129; x <= 142; ++x)
            if (gametest::ScreenPixel(x, y) == c) return true;
    return false;
}

TEST(PlayKeys, OTogglesTheSoundAndItsIndicator) {
    gametest::WithPlayer([] {
        SoundOn = true;
        Press("o");
        input::PollPlayKeys();
        EXPECT_FALSE(SoundOn);
        EXPECT_TRUE(IndicatorShows(4));  // "OFF" in red
        EXPECT_FALSE(IndicatorShows(10));
        Press("O");
        input::PollPlayKeys();
        EXPECT_TRUE(SoundOn);
        EXPECT_TRUE(IndicatorShows(10));  // "ON" in light green
        EXPECT_FALSE(IndicatorShows(4));
    });
}

TEST(PlayKeys, JWithoutAJoystickDoesNothing) {
    gametest::WithPlayer([] {
        JoystickOn = false;
        std::vector<uint8_t> before(platform::TextPage(), platform::TextPage() + 16000);
        Press("j");
        input::PollPlayKeys();
        std::vector<uint8_t> after(platform::TextPage(), platform::TextPage() + 16000);
        EXPECT_TRUE(before == after);
        EXPECT_FALSE(JoystickOn);
    });
}

// Keys at ticks from now on.
void KeyAt(uint64_t fromNow, const char* name) {
    machine::Machine& m = machine::Machine::Current();
    static_cast<harness::TestHost&>(m.host()).KeyAt(m.Ticks() + fromNow, *machine::KeyByName(name));
}

// The ticks WaitForStart lasts with the theme loaded and the timer running.
uint64_t WaitForStartTicks(const std::function<void()>& keys) {
    sound::MusicLoad(sound::Theme, "THEME");
    support::StartTimer();
    SoundOn = true;
    keys();
    const uint64_t start = machine::Machine::Current().Ticks();
    input::WaitForStart();
    const uint64_t took = machine::Machine::Current().Ticks() - start;
    support::StopTimer();
    sound::MusicFree(sound::Theme);
    return took;
}

TEST(ThemeWait, EndsOnEscSpaceEnterOrSoundOffAndRemembersADirection) {
    gametest::WithPlayer([] {
        support::InitTimer();
        // Left alone, the theme plays to its end.
        const uint64_t whole = WaitForStartTicks([] {});
        EXPECT_GT(whole, 1000u);
        EXPECT_TRUE(SoundOn);
        for (const char* key : {"Esc", "Space", "Enter", "o"}) {
            Lives = 3;
            const uint64_t took = WaitForStartTicks([key] { KeyAt(300, key); });
            EXPECT_GE(took, 300u) << key;
            EXPECT_LE(took, 304u) << key;
            EXPECT_EQ(Lives, std::string(key) == "Esc" ? 0 : 3) << key;
            EXPECT_EQ(SoundOn, std::string(key) != "o") << key;
        }
        // A direction does not end the wait, but the player will start that way.
        Player.RequestedDirection = Left;
        EXPECT_EQ(WaitForStartTicks([] { KeyAt(300, "Down"); }), whole);
        EXPECT_EQ(Player.RequestedDirection, Down);
    });
}

// J with a joystick in use: the calibration screen over the maze, then the
// maze again as it stood, the eaten dot still gone.
TEST(PlayKeys, JRecalibratesAndRedrawsTheMazeAsEaten) {
    gametest::WithPlayer(
        [] {
            machine::Machine& m = machine::Machine::Current();
            m.stick.connected = true;
            input::InitJoystick();
            DecodeMap();
            DrawMaze();
            ASSERT_EQ(GridAt(2, 1), DotCell);
            ASSERT_EQ(GridAt(3, 1), DotCell);
            // The dot's middle pixel: the tile of cell (c, r) covers x = 1 + 3c to 3 + 3c.
            const int eatenX = 1 + 3 * 2 + 1, keptX = 1 + 3 * 3 + 1, dotY = 3 * 1 + 1;
            ASSERT_NE(gametest::ScreenPixel(keptX, dotY), 0);
            EatDot(2, 1);
            for (const bool calibrate : {true, false}) {
                JoystickOn = true;
                support::TickCounter = 50;
                Press("j");
                Press(calibrate ? "Space" : "Esc");
                input::PollPlayKeys();
                EXPECT_EQ(JoystickOn, calibrate);
                EXPECT_EQ(support::TickCounter, 0);
                EXPECT_EQ(gametest::ScreenPixel(eatenX, dotY), 0);
                EXPECT_NE(gametest::ScreenPixel(keptX, dotY), 0);
            }
            // With the joystick turned off, J does nothing any more.
            Press("j");
            input::PollPlayKeys();
            EXPECT_FALSE(JoystickOn);
        },
        true);
}

}  // namespace
