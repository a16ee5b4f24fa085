// SPDX-License-Identifier: MIT
// The stick's position turned into the player's requested direction and the
// diagonal wish.
#include <gtest/gtest.h>

#include "game/player.h"
#include "harness/harness.h"
#include "input/joystick.h"
#include "support/gamestate.h"

namespace {

using namespace game;

// Stick positions (-1000 to 1000) become counts 1000 + 3/4 of the position
// on the game port, so with the centre at 1000 and a dead zone of 250 a
// deviation of d counts is a position of about 4d/3.
struct Case {
    const char* what;
    machine::StickState stick;
    Direction requested;  // with Up asked for before the reading
    uint16_t diagonal;
    int16_t centreX = 1000;  // calibrated centre
    int16_t centreY = 1000;
};

TEST(JoystickDirection, DeadZoneDominantAxisAndDiagonalWish) {
    const Case cases[] = {
        {"centred", {true, 0, 0, 0}, Up, NoDirection},
        {"inside the dead zone", {true, 300, -320, 0}, Up, NoDirection},
        {"x deviation 250 is not beyond the zone", {true, 334, 0, 0}, Up, NoDirection},
        {"x deviation 251", {true, 335, 0, 0}, Right, NoDirection},
        {"y deviation 251", {true, 0, 335, 0}, Down, NoDirection},
        {"full left", {true, -1000, 0, 0}, Left, NoDirection},
        {"minor 703 of 750 is below 15/16", {true, -1000, 938, 0}, Left, NoDirection},
        {"minor 704 of 750 is 15/16", {true, -1000, 939, 0}, Left, Down},
        {"vertical dominant with its wish", {true, 939, -1000, 0}, Up, Right},
        {"equal deviations: the vertical rule", {true, 600, 600, 0}, Down, Right},
        {"equal deviations up and left", {true, -600, -600, 0}, Up, Left},
        {"equal deviations inside the zone", {true, 200, 200, 0}, Up, NoDirection},
        // A lost stick against a low centre: deviations of 32,766 and 30,766,
        // far beyond what 16-bit products could hold.
        {"deviations beyond 2,047 counts", {false, 0, 0, 0}, Right, Down, 0, 2000},
    };
    for (const Case& c : cases) {
        harness::Pc pc;
        pc.m().stick = c.stick;
        pc.Run([&] {
            input::InitJoystick();
            input::CentreX = c.centreX;
            input::CentreY = c.centreY;
            input::DeadZoneX = 250;
            input::DeadZoneY = 250;
            JoystickOn = true;
            DiagonalDirection = 99;  // anything left over from an earlier reading
            Player.RequestedDirection = Up;
            input::ReadJoystickDirection();
        });
        EXPECT_EQ(Player.RequestedDirection, c.requested) << c.what;
        EXPECT_EQ(DiagonalDirection, c.diagonal) << c.what;
    }
}

TEST(JoystickDirection, JoystickOffReadsNothing) {
    harness::Pc pc;
    pc.m().stick = {true, 1000, 0, 0};
    pc.Run([&] {
        JoystickOn = false;
        DiagonalDirection = Down;
        Player.RequestedDirection = Up;
        input::ReadJoystickDirection();
    });
    EXPECT_EQ(Player.RequestedDirection, Up);
    EXPECT_EQ(DiagonalDirection, Down);
    for (const auto& w : pc.host().writes) EXPECT_NE(w.port, 0x201);
}

}  // namespace
