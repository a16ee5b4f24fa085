// SPDX-License-Identifier: MIT
// A gamepad in the window, played with a virtual one of SDL's: without /joy
// its cross and stick steer as the arrow keys and its buttons are Enter and
// Esc; with /joy it is the game port's stick, and only its bound buttons
// are keys.
#include <gtest/gtest.h>

#ifdef ZUBI_TEST_X11

#include <SDL.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/frontend/window.h"
#include "host/run/options.h"
#include "machine/machine.h"
// Last: the X11 headers define macros (None, Status) that clash with the names above.
#include "e2e/xserver.h"

// SDL's video start in this process asks the session bus through libdbus,
// which keeps a buffer to the end: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

struct Pad {
    hardening::XServer x;
    machine::Machine m{machine::MachineType::Vga, machine::ClockMode::Virtual};
    host::Options options;
    std::unique_ptr<host::FrontEnd> fe;
    SDL_Joystick* stick = nullptr;
    std::string previous;
    bool hadDisplay = false;

    bool Start(const std::string& tail, const std::string& binding = {}) {
        if (!x.display()) return false;
        const char* d = std::getenv("DISPLAY");
        hadDisplay = d != nullptr;
        if (d) previous = d;
        ::setenv("DISPLAY", x.name().c_str(), 1);
        options.commandTail = tail;
        if (!binding.empty()) {
            EXPECT_EQ(options.bindings.Add(binding), "");
        }
        fe = host::MakeWindowFrontEnd(options, m);
        if (!fe) return false;
        // A game controller of every button and axis, as SDL makes one up.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        EXPECT_NE(stick, nullptr) << SDL_GetError();
        Settle();
        return stick != nullptr;
    }
    ~Pad() {
        if (stick) {
            SDL_JoystickClose(stick);
            SDL_JoystickDetachVirtual(0);
        }
        if (fe) fe->Shutdown();
        fe.reset();
        if (hadDisplay) ::setenv("DISPLAY", previous.c_str(), 1);
        else ::unsetenv("DISPLAY");
    }
    // Lets the front end take in what the pad did: it reads the pad every
    // few milliseconds.
    void Settle() {
        for (int i = 0; i < 10; ++i) {
            const timespec ts{0, 2000000};
            ::nanosleep(&ts, nullptr);
            fe->Poll();
        }
    }
    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
        Settle();
    }
    void Axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(stick, a, static_cast<Sint16>(value));
        Settle();
    }
    void Press(SDL_GameControllerButton b) {
        Button(b, true);
        Button(b, false);
    }
    // The keys in the BIOS keyboard buffer, as scan code and character.
    std::vector<std::pair<int, int>> Keys() {
        std::vector<std::pair<int, int>> keys;
        while (!m.keyboard().Empty()) {
            const machine::KeyCode k = m.keyboard().Pop();
            keys.emplace_back(k.scan, k.ch);
        }
        return keys;
    }
};

using Keys = std::vector<std::pair<int, int>>;
const std::pair<int, int> kUp{0x48, 0}, kDown{0x50, 0}, kLeft{0x4B, 0}, kRight{0x4D, 0}, kEnter{0x1C, 0x0D},
    kEsc{0x01, 0x1B}, kSpace{0x39, 0x20};

TEST(Gamepad, WithoutJoyItPlaysAsTheKeys) {
    Pad pad;
    if (!pad.Start("/gm")) GTEST_SKIP() << "no Xvfb, or no virtual gamepad of SDL's";
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad.Press(SDL_CONTROLLER_BUTTON_A);
    pad.Press(SDL_CONTROLLER_BUTTON_START);
    pad.Press(SDL_CONTROLLER_BUTTON_B);
    pad.Press(SDL_CONTROLLER_BUTTON_BACK);
    pad.Press(SDL_CONTROLLER_BUTTON_Y);  // nothing of its own
    EXPECT_EQ(pad.Keys(), (Keys{kUp, kRight, kEnter, kEnter, kEsc, kEsc}));
    // The left stick: once a push, along the axis pushed furthest.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 5000);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    EXPECT_EQ(pad.Keys(), (Keys{kLeft, kDown}));
    // The game port has the pad all the same.
    EXPECT_TRUE(pad.m.stick.connected);
}

TEST(Gamepad, WithJoyItIsTheStickAndOnlyItsBoundButtonsAreKeys) {
    Pad pad;
    if (!pad.Start("/JOY /gm", "space:Pad-X")) GTEST_SKIP() << "no Xvfb, or no virtual gamepad of SDL's";
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    pad.Press(SDL_CONTROLLER_BUTTON_A);
    pad.Press(SDL_CONTROLLER_BUTTON_X);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(pad.Keys(), (Keys{kSpace}));
    EXPECT_TRUE(pad.m.stick.connected);
    EXPECT_EQ(pad.m.stick.x, 1000);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(pad.m.stick.buttons & 1, 1);
}

}  // namespace

#endif
