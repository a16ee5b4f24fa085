#include "input/joystick.h"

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

}  // namespace input
