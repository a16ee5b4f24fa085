// SPDX-License-Identifier: MIT
// The calibration screen and the joystick's start-up, driven by input
// scripts as a player would drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player.h"
#include "harness/harness.h"
#include "harness/screen.h"
#include "host/run/input.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "support/assets.h"
#include "support/gamestate.h"
#include "video/font.h"

namespace {

using namespace game;

// A virtual PC in a scratch directory with the game's font loaded, that
// plays an input script ("TICK EVENT" lines) as the ticks go by.
struct Rig {
    harness::ScratchDir dir;
    harness::Pc pc;
    std::vector<host::ScriptLine> script;
    size_t next = 0;

    explicit Rig(const std::string& text, const std::string& tail = "") {
        dir.CopyGameData();
        pc.SetCommandTail(tail);
        EXPECT_FALSE(host::ParseScript(text, script).has_value()) << text;
        pc.host().onTick = [this](uint64_t tick) { DeliverUpTo(tick); };
        DeliverUpTo(0);                  // the events of tick 0 are there before the program starts
        pc.host().BreakAt(kGiveUpTick);  // a screen that never ends stops the test
    }
    void DeliverUpTo(uint64_t tick) {
        while (next < script.size() && script[next].tick <= tick) host::Deliver(pc.m(), script[next++].event);
    }
    static constexpr uint64_t kGiveUpTick = 600;
    // Runs `body` after the start-up's joystick and font set-up.
    void Run(const std::function<void()>& body) {
        const int code = pc.Run([&] {
            input::InitJoystick();
            shell::GameFont = video::LoadFont("FONTS");
            body();
        });
        EXPECT_EQ(code, 0) << "stopped at tick " << pc.m().Ticks();
    }
    int CountColour(uint8_t colour, int y1, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = 0; x < 160; ++x) n += harness::ScreenPixel(x, y) == colour;
        return n;
    }
};

// A calibration made before: a cancelled one must leave it as it was.
void SetEarlierCalibration() {
    input::CentreX = 900;
    input::CentreY = 800;
    input::CentreRatio = 1.125;
    input::DeadZoneX = 225;
    input::DeadZoneY = 224;
}

struct CalibrationCase {
    const char* what;
    const char* script;
    bool outcome;
    int16_t centreX, centreY, deadZoneX, deadZoneY;
};

TEST(Calibration, TakesTheCentreFromSpaceOrAButton) {
    const CalibrationCase cases[] = {
        {"space at the centre", "0 joy 0 0 0\n10 Space\n", true, 1000, 1000, 250, 250},
        {"button 1 off the centre", "0 joy 200 -200 0\n10 joy 200 -200 1\n12 joy 200 -200 0\n", true, 1150, 850, 287,
         287},
        {"button 2", "0 joy -400 600 0\n10 joy -400 600 2\n11 joy -400 600 0\n", true, 700, 1450, 175, 175},
        // 277 x (1000 / 277) falls just short of 1000: the y zone is one less.
        {"the product just short of the x centre", "0 joy 0 -965 0\n10 Space\n", true, 1000, 277, 250, 249},
        {"buttons 3 and 4 and other keys do nothing; ESC cancels",
         "0 joy 0 0 12\n5 x\n6 Enter\n7 Up\n8 joy 0 0 0\n20 Esc\n", false, 900, 800, 225, 224},
    };
    for (const CalibrationCase& c : cases) {
        Rig rig(c.script);
        bool outcome = !c.outcome;
        rig.Run([&] {
            SetEarlierCalibration();
            DiagonalDirection = Right;
            outcome = input::CalibrateJoystick(79);
            EXPECT_EQ(shell::GameFont->textMode, video::kTransparentText) << c.what;
        });
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(input::CentreX, c.centreX) << c.what;
        EXPECT_EQ(input::CentreY, c.centreY) << c.what;
        EXPECT_EQ(input::DeadZoneX, c.deadZoneX) << c.what;
        EXPECT_EQ(input::DeadZoneY, c.deadZoneY) << c.what;
        EXPECT_EQ(DiagonalDirection, NoDirection) << c.what;
        EXPECT_TRUE(rig.pc.m().keyboard().Empty()) << c.what;  // every key was read
    }
}

TEST(Calibration, ShowsTheTextsAndTheLiveCounts) {
    Rig rig("0 joy 0 0 0\n30 Space\n");
    rig.Run([&] { input::CalibrateJoystick(43); });
    EXPECT_GT(rig.CountColour(14, 22, 29), 0);  // the yellow heading
    EXPECT_GT(rig.CountColour(15, 45, 52), 0);  // BUTTON and SPACEBAR in white
    EXPECT_GT(rig.CountColour(7, 39, 73), 0);
    // The counts stand opaque on the blue panel, left and right of x = 43.
    int left = 0, right = 0;
    for (int y = 30; y < 35; ++y)
        for (int x = 0; x < 160; ++x)
            if (harness::ScreenPixel(x, y) == 11) ++(x < 43 ? left : right);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(rig.CountColour(1, 30, 34), 0);
}

// Pressing and holding the button: the centre is the reading of the pass
// that saw the button, though the stick moves before it is let go, and the
// screen stays until the release.
TEST(Calibration, HoldingTheButtonWaitsForItsRelease) {
    Rig rig("0 joy 400 0 1\n20 joy -400 0 1\n50 joy -400 0 0\n");
    uint64_t ended = 0;
    bool outcome = false;
    rig.Run([&] {
        outcome = input::CalibrateJoystick(79);
        ended = rig.pc.m().Ticks();
    });
    EXPECT_TRUE(outcome);
    EXPECT_EQ(ended, 50u);
    EXPECT_EQ(input::CentreX, 1300);
}

// Calibrated from a script, the stick then steers.
TEST(Calibration, ThenTheStickSteers) {
    Rig rig("0 joy 200 -200 0\n10 Space\n");
    rig.Run([&] {
        JoystickOn = input::CalibrateJoystick(79);
        Player.RequestedDirection = Left;
        rig.pc.m().stick = {true, 200, 300, 0};  // 375 counts down
        input::ReadJoystickDirection();
        EXPECT_EQ(Player.RequestedDirection, Down);
        rig.pc.m().stick = {true, 500, 200, 0};  // 225 counts right, 300 down
        input::ReadJoystickDirection();
        EXPECT_EQ(Player.RequestedDirection, Down);
        rig.pc.m().stick = {true, 600, -100, 0};  // 300 right, 75 down
        input::ReadJoystickDirection();
        EXPECT_EQ(Player.RequestedDirection, Right);
        rig.pc.m().stick = {true, 400, -100, 0};  // 150 right: inside the zone
        input::ReadJoystickDirection();
        EXPECT_EQ(Player.RequestedDirection, Right);
        EXPECT_EQ(DiagonalDirection, NoDirection);
    });
}

// A port whose y timer ends at once: a reading of (500, 0).
class FlatYPort : public machine::PortDevice {
public:
    uint8_t In(uint16_t) override { return static_cast<uint8_t>(0xF0 | (left_ > 0 ? left_--, 1 : 0)); }
    void Out(uint16_t, uint8_t) override { left_ = 500; }

private:
    int left_ = 0;
};

// With no ratio between the axes the stick cannot be calibrated: the
// joystick stays off and the earlier calibration stands.
TEST(Calibration, AYReadingOfZeroIsNotACalibration) {
    Rig rig("10 Space\n");
    FlatYPort port;
    rig.pc.m().Map(0x209, 0x209, &port);
    bool outcome = true;
    rig.Run([&] {
        SetEarlierCalibration();
        input::JoystickPort = 0x209;
        outcome = input::CalibrateJoystick(79);
        input::InitJoystick();
    });
    EXPECT_FALSE(outcome);
    EXPECT_EQ(input::StickX, 500);
    EXPECT_EQ(input::StickY, 0);
    EXPECT_EQ(input::CentreX, 900);
    EXPECT_EQ(input::CentreY, 800);
    EXPECT_EQ(input::DeadZoneY, 224);
}

struct StartupCase {
    const char* what;
    const char* tail;
    const char* script;
    bool on;
    bool screenCleared;
    bool textsShown;
};

TEST(JoystickStartup, CalibratesOnlyWithTheSwitch) {
    const StartupCase cases[] = {
        {"no switch", "", "0 joy 0 0 1\n", false, false, false},
        {"calibrated", " /JOY", "0 joy 0 0 0\n10 Space\n", true, true, true},
        {"cancelled", " /safe /joy", "0 joy 0 0 0\n10 Esc\n", false, true, true},
        // No stick: the first reading shows it, and the screen is not shown.
        {"no stick", " /joy", "", false, true, false},
    };
    for (const StartupCase& c : cases) {
        Rig rig(c.script, c.tail);
        rig.Run([&] {
            JoystickOn = !c.on;
            DiagonalDirection = Up;
            input::JoystickStartup();
        });
        EXPECT_EQ(JoystickOn, c.on) << c.what;
        EXPECT_EQ(DiagonalDirection, NoDirection) << c.what;
        EXPECT_EQ(rig.CountColour(1, 0, 99) == 16000, c.screenCleared && !c.textsShown) << c.what;
        EXPECT_EQ(rig.CountColour(14, 22, 29) > 0, c.textsShown) << c.what;
        bool portUsed = false;
        for (const auto& w : rig.pc.host().writes) portUsed |= w.port == 0x201;
        EXPECT_EQ(portUsed, c.screenCleared) << c.what;
    }
}

// ESC on the start-up calibration turns the joystick off for the whole run:
// it no longer steers, and J does not bring the calibration back.
TEST(JoystickStartup, ACancelledCalibrationIsOffForGood) {
    Rig rig("0 joy 0 0 0\n10 Esc\n", " /joy");
    rig.Run([&] {
        input::JoystickStartup();
        ASSERT_FALSE(JoystickOn);
        rig.pc.host().writes.clear();
        rig.pc.m().stick = {true, 1000, 0, 1};
        Player.RequestedDirection = Up;
        input::ReadJoystickDirection();
        input::HandleCommandKey('J', false);
        input::HandleCommandKey('j', true);
        EXPECT_EQ(Player.RequestedDirection, Up);
    });
    EXPECT_FALSE(JoystickOn);
    for (const auto& w : rig.pc.host().writes) EXPECT_NE(w.port, 0x201);
}

}  // namespace
