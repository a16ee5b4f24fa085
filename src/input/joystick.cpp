#include "input/joystick.h"

#include "game/gamestate.h"
#include "game/player.h"
#include "platform/platform.h"

namespace input {

uint16_t JoystickPort = 0x201;
int16_t StickX = 0, StickY = 0;
int16_t CentreX = 0, CentreY = 0;
double CentreRatio = 0.0;
int16_t DeadZoneX = 0, DeadZoneY = 0;

namespace {
constexpr uint16_t kMaxReads = 32767;
constexpr uint8_t kButtonLines = 0xF0;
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

namespace {

// Whether the minor deviation is at least 15/16 of the major one (major > 0).
// Formed in 32 bits, so deviations beyond 2,047 counts are judged exactly too.
bool NearDiagonal(int32_t minor, int32_t major) { return minor * 16 / major > 14; }

}  // namespace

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
