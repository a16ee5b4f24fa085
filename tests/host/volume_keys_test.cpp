// SPDX-License-Identifier: MIT
// The host's two volume keys, Alt - and Alt +, in the window and on the
// terminal: they move the volume a tenth and never reach the program.
#include <gtest/gtest.h>

#include "host/frontend/terminal.h"
#include "host/frontend/window_keys.h"
#include "host/run/input.h"
#include "host/run/session.h"

namespace {

using host::window::KeyAction;

TEST(VolumeKeys, AltMinusAndAltPlusAreTheWindowsOwn) {
    constexpr uint16_t kAlt = KMOD_LALT;
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint16_t mod;
        KeyAction action;
    } cases[] = {
        {SDL_SCANCODE_MINUS, SDLK_MINUS, kAlt, KeyAction::VolumeDown},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_RALT, KeyAction::VolumeDown},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt, KeyAction::VolumeUp},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt | KMOD_LSHIFT, KeyAction::VolumeUp},  // Alt +
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kAlt, KeyAction::VolumeUp},
        // Without Alt they are the PC's keys as before.
        {SDL_SCANCODE_MINUS, SDLK_MINUS, 0, KeyAction::Key},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, KeyAction::Key},
    };
    for (const auto& c : cases) {
        const auto key = host::window::PcKeyFor(c.scancode, c.sym, c.mod);
        EXPECT_EQ(key.action, c.action) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    }
}

TEST(VolumeKeys, OnTheTerminalTheyChangeTheVolumeAndGiveNoKey) {
    const struct {
        const char* bytes;
        int change;
    } cases[] = {{"\x1b-", -10}, {"\x1b+", 10}, {"\x1b=", 10}, {"-", 0}, {"=", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        auto keys = host::term::KeyDecoder::ForBytes("xterm");
        ASSERT_NE(keys, nullptr);
        keys->Push(c.bytes);
        std::vector<host::InputEvent> events;
        keys->Take(events, true);
        EXPECT_EQ(keys->TakeVolumeSteps() * 10, c.change);
        EXPECT_EQ(events.empty(), c.change != 0);
    }
}

}  // namespace
