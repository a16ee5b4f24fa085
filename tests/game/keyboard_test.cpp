// The keys of a game: steering, ESC and the sound switch.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "input/keyboard.h"
#include "machine/keyboard.h"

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
        {"Up", Up, 0},     {"Right", Right, 0}, {"Down", Down, 0}, {"Left", Left, 0},
        {"w", Up, 'w'},    {"W", Up, 'W'},      {"8", Up, '8'},    {"d", Right, 'd'},
        {"D", Right, 'D'}, {"6", Right, '6'},   {"s", Down, 's'},  {"S", Down, 'S'},
        {"2", Down, '2'},  {"a", Left, 'a'},    {"A", Left, 'A'},  {"4", Left, '4'},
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
        EXPECT_TRUE(IndicatorShows(4));    // "OFF" in red
        EXPECT_FALSE(IndicatorShows(10));
        Press("O");
        input::PollPlayKeys();
        EXPECT_TRUE(SoundOn);
        EXPECT_TRUE(IndicatorShows(10));   // "ON" in light green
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

}  // namespace
