// SPDX-License-Identifier: MIT
#include "input/joystick.h"

#include "platform/platform.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/gamestate.h"
#include "video/font.h"
#include "video/picture.h"

namespace input {

uint16_t JoystickPort = 0x201;
int16_t StickX = 0, StickY = 0;
int16_t CentreX = 0, CentreY = 0;
double CentreRatio = 0.0;
int16_t DeadZoneX = 0, DeadZoneY = 0;

void ResetInput() {
    JoystickPort = 0x201;
    StickX = StickY = 0;
    CentreX = CentreY = 0;
    CentreRatio = 0.0;
    DeadZoneX = DeadZoneY = 0;
}

namespace {

constexpr uint16_t kMaxReads = 32767;
constexpr uint8_t kButtonLines = 0xF0;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCountsY = 30;
constexpr uint8_t kCountsSpread = 17;  // the counts stand this far left and right of the centre
constexpr uint8_t kPanelColour = 1;

// A live count as the calibration screen shows it: framed by two blanks on
// each side, so the opaque glyphs cover a longer number shown before.
platform::Text CountText(int16_t count) {
    platform::Text t("  ");
    t += support::DecimalText(count, 0);
    t += "  ";
    return t;
}

// Takes the reading of this pass as the centre.  A y reading of 0 (an axis
// that ends at once) gives no ratio between the axes: the stick cannot be
// calibrated then, and the calibration is left as it was.
bool TakeCentre() {
    if (StickY == 0) return false;
    CentreX = StickX;
    CentreY = StickY;
    CentreRatio = static_cast<double>(CentreX) / static_cast<double>(CentreY);
    DeadZoneX = static_cast<int16_t>(CentreX / 4);
    // The y dead zone is scaled by the x centre: a quarter of CentreX again,
    // or one less when the product falls just short of it.
    DeadZoneY = static_cast<int16_t>(static_cast<double>(CentreY) * CentreRatio / 4.0);
    return true;
}

// Whether the minor deviation is at least 15/16 of the major one (major > 0).
// Formed in 32 bits, so deviations beyond 2,047 counts are judged exactly too.
bool NearDiagonal(int32_t minor, int32_t major) { return minor * 16 / major > 14; }

}  // namespace

void InitJoystick() { JoystickPort = 0x201; }

StickReading ReadJoystick() {
    platform::Out8(JoystickPort, 0);
    StickReading r{0, 0};
    for (uint16_t reads = 1;; ++reads) {
        const uint8_t running = platform::In8(JoystickPort) & 3;
        if (running == 0 || reads == kMaxReads) break;
        r.x = static_cast<int16_t>(r.x + (running & 1));
        r.y = static_cast<int16_t>(r.y + (running >> 1));
    }
    return r;
}

bool JoystickButton(uint8_t n) {
    const uint8_t line = static_cast<uint8_t>(0x10 << (n % 4));
    return (platform::In8(JoystickPort) & line) == 0;
}

void WaitButtonsReleased() {
    while ((platform::In8(JoystickPort) & kButtonLines) != kButtonLines) {
    }
}

bool CalibrateJoystick(uint8_t centreX) {
    video::Font& font = *shell::GameFont;
    StickReading r = ReadJoystick();
    StickX = r.x;
    StickY = r.y;
    bool outcome = false;
    // No stick on the port: its x timer outlasts the reading.  The screen is
    // not shown and the joystick is not calibrated.
    if (StickX < kStickDisconnected) {
        for (const CalibrationText& t : CalibrationTexts) {
            const auto x = static_cast<uint8_t>(centreX + t.xOffset);
            if (t.centred) video::DrawTextCentred(font, x, t.y, t.text, kCalibrationColour);
            else video::DrawText(font, x, t.y, t.text, kCalibrationColour);
        }
        video::SetTextMode(font, kPanelColour);
        for (;;) {
            r = ReadJoystick();
            StickX = r.x;
            StickY = r.y;
            video::DrawTextCentred(font, static_cast<uint8_t>(centreX - kCountsSpread), kCountsY, CountText(StickX),
                                   kCountColour);
            video::DrawTextCentred(font, static_cast<uint8_t>(centreX + kCountsSpread), kCountsY, CountText(StickY),
                                   kCountColour);
            uint8_t key = 0;
            if (support::KeyPressed()) key = support::ReadKey();
            if (key == kSpace || JoystickButton(0) || JoystickButton(1)) {
                WaitButtonsReleased();
                outcome = TakeCentre();
                break;
            }
            if (key == kEsc) break;  // cancelled; every other key is dropped
        }
        video::SetTextMode(font, video::kTransparentText);
    }
    game::DiagonalDirection = game::NoDirection;
    return outcome;
}

void JoystickStartup() {
    if (support::SwitchGiven("/joy")) {
        video::ClearScreen(kPanelColour);
        game::JoystickOn = CalibrateJoystick(79);
    } else {
        game::JoystickOn = false;
    }
    game::DiagonalDirection = game::NoDirection;
}

void ReadJoystickDirection() {
    if (!game::JoystickOn) return;
    const StickReading r = ReadJoystick();
    StickX = static_cast<int16_t>(r.x - CentreX);
    StickY = static_cast<int16_t>(r.y - CentreY);
    game::DiagonalDirection = game::NoDirection;
    const int32_t ax = StickX < 0 ? -StickX : StickX;
    const int32_t ay = StickY < 0 ? -StickY : StickY;
    // Inside the dead zone the last request stands: the stick never stops
    // the player.
    if (ax > ay) {
        if (ax > DeadZoneX) {
            game::Player.RequestedDirection = StickX > 0 ? game::Right : game::Left;
            if (NearDiagonal(ay, ax)) game::DiagonalDirection = StickY > 0 ? game::Down : game::Up;
        }
    } else if (ay > DeadZoneY) {
        game::Player.RequestedDirection = StickY > 0 ? game::Down : game::Up;
        if (NearDiagonal(ax, ay)) game::DiagonalDirection = StickX > 0 ? game::Right : game::Left;
    }
}

}  // namespace input
