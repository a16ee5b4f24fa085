// SPDX-License-Identifier: MIT
// The player's own keys and buttons: --bind and `bind = ...` lines, what a
// bound key gives on the terminal and in the window, a gamepad as keys, and
// the signs of the host's pause and volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "host/frontend/overlay.h"
#include "host/frontend/pad_keys.h"
#include "host/frontend/terminal.h"
#include "host/frontend/window_keys.h"
#include "host/run/bindings.h"
#include "host/run/options.h"

namespace {

using host::Action;
using host::PadButton;

std::optional<std::string> Parse(std::vector<std::string> args, host::Options& o, const std::string& config = {}) {
    args.insert(args.begin(), "zubi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, config);
}

TEST(Bindings, EachBindingIsTakenOrToldInOneLine) {
    const struct {
        std::vector<std::string> bindings;
        std::string error;  // of the last binding; "" when all are taken
    } cases[] = {
        {{"up:I", "down:K", "left:J2"}, "'J2' names no key"},
        {{"up:I,Kp8,Pad-Y", "pause:P", "fullscreen:Alt-F", "picture:F5", "volume-up:Pad-RightShoulder"}, ""},
        {{"UP:i", "Volume-Down:alt-minus,pad-leftshoulder", "space:/", "o:;"}, ""},
        {{"up:I", "up:I"}, ""},  // the same binding twice is one
        {{"up:I", "down:I"}, "'I' is bound to up already"},
        {{"up:I", "down:K,I"}, "'I' is bound to up already"},
        // The keys that do something by default keep doing it.
        {{"pause:Esc"}, "'Esc' is the key of esc already"},
        {{"enter:Space"}, "'Space' is the key of space already"},
        {{"up:Alt-Enter"}, "'Alt-Enter' is the key of fullscreen already"},
        {{"esc:F12"}, "'F12' is the key of picture already"},
        {{"jump:I"}, "'jump' is no action"},
        {{"up"}, "'up' is not ACTION:KEY[,KEY...]"},
        {{"up:"}, "'up:' is not ACTION:KEY[,KEY...]"},
        {{"up:I,"}, "'' names no key"},
        {{"up:Pad-Z"}, "'Pad-Z' names no key"},
        {{"up:Alt-Pad-A"}, "'Alt-Pad-A' names no key"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& b : c.bindings) args.push_back("--bind=" + b);
        host::Options o;
        const auto error = Parse(args, o);
        SCOPED_TRACE(testing::PrintToString(c.bindings));
        if (c.error.empty()) {
            EXPECT_FALSE(error) << *error;
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->rfind("--bind: " + c.error, 0), 0u) << *error;
            EXPECT_EQ(error->find('\n'), std::string::npos);
        }
    }
    host::Options o;
    ASSERT_FALSE(Parse({"--bind=up:I,Kp8", "--bind=pause:Pad-Guide"}, o));
    EXPECT_EQ(o.bindings.Find(host::KeyOf(machine::PcKey::I)), Action::Up);
    EXPECT_EQ(o.bindings.Find(host::KeyOf(machine::PcKey::Kp8)), Action::Up);
    EXPECT_EQ(o.bindings.Find(host::PadOf(PadButton::Guide)), Action::Pause);
    EXPECT_FALSE(o.bindings.Find(host::KeyOf(machine::PcKey::I, true)));  // Alt-I is a key of its own
    EXPECT_FALSE(o.bindings.Find(host::KeyOf(machine::PcKey::Up)));       // the defaults are not bindings
}

TEST(Bindings, TheConfigFileBindsAndTheCommandLineAddsToIt) {
    harness::ScratchDir dir;
    dir.Write("zubi.conf", "bind = up:I\nbind = down:K  # mine\nbind = fire:X\nbind = left:I\n");
    host::Options o;
    ASSERT_FALSE(Parse({"--bind=right:L"}, o, dir.path() + "/zubi.conf"));
    EXPECT_EQ(o.bindings.Find(host::KeyOf(machine::PcKey::I)), Action::Up);
    EXPECT_EQ(o.bindings.Find(host::KeyOf(machine::PcKey::K)), Action::Down);
    EXPECT_EQ(o.bindings.Find(host::KeyOf(machine::PcKey::L)), Action::Right);
    ASSERT_EQ(o.warnings.size(), 2u);
    EXPECT_EQ(o.warnings[0], dir.path() + "/zubi.conf:3: bind: 'fire' is no action (" + host::BindingNeeds() +
                                 "); the line is ignored");
    EXPECT_EQ(o.warnings[1], dir.path() + "/zubi.conf:4: bind: 'I' is bound to up already; the line is ignored");
    // A binding of the command line that clashes with the file's ends the run.
    host::Options clash;
    const auto error = Parse({"--bind=down:I"}, clash, dir.path() + "/zubi.conf");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "--bind: 'I' is bound to up already");
}

TEST(Bindings, WriteConfigKeepsTheBindLinesAsTheyAre) {
    harness::ScratchDir dir;
    const std::string old = "bind = up:I  # mine\nmachine = cga\nbind = down:K\n";
    dir.Write("zubi.conf", old);
    host::Options o;
    ASSERT_FALSE(Parse({"--write-config", "--bind=down:K", "--bind=left:H", "--bind=left:H", "--machine=ega"}, o,
                       dir.path() + "/zubi.conf"));
    ASSERT_FALSE(host::WriteConfig(o.configPath, o.configSettings));
    EXPECT_EQ(harness::ReadFile(dir.path() + "/zubi.conf"),
              "bind = up:I  # mine\nmachine = ega\nbind = down:K\nbind = left:H\n");
    host::Options read;
    ASSERT_FALSE(Parse({}, read, dir.path() + "/zubi.conf"));
    EXPECT_TRUE(read.warnings.empty());
    EXPECT_EQ(read.bindings.Find(host::KeyOf(machine::PcKey::H)), Action::Left);
}

// On the terminal a bound key gives its action: the PC key of a game action,
// the volume or the pause; every other key is itself.
TEST(Bindings, OnTheTerminalABoundKeyGivesItsAction) {
    host::Bindings b;
    ASSERT_EQ(b.Add("up:I"), "");
    ASSERT_EQ(b.Add("enter:X"), "");
    ASSERT_EQ(b.Add("o:1"), "");
    ASSERT_EQ(b.Add("pause:P"), "");
    ASSERT_EQ(b.Add("volume-down:V"), "");
    ASSERT_EQ(b.Add("fullscreen:F"), "");  // no terminal's: the key does nothing there
    auto keys = host::term::KeyDecoder::ForBytes("xterm");
    keys->Bind(b);
    keys->Push("iIx1!qpVf");
    std::vector<host::InputEvent> events;
    keys->Take(events, true);
    std::vector<std::string> names;
    for (const host::InputEvent& e : events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Up", "Up", "Enter", "o", "o", "q"}));
    EXPECT_TRUE(keys->TakePause());
    EXPECT_FALSE(keys->TakePause());
    EXPECT_EQ(keys->TakeVolumeSteps(), -1);
    EXPECT_EQ(events[0].key.scan, 0x48);
    EXPECT_EQ(events[0].key.ch, 0);
    EXPECT_EQ(events[3].key.scan, 0x18);
}

// In the window a key is named by its place, a letter by the layout.
TEST(Bindings, TheWindowNamesAKeyByItsPlaceAndALetterByTheLayout) {
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint16_t mod;
        const char* name;  // nullptr: none
    } cases[] = {
        {SDL_SCANCODE_I, SDLK_i, 0, "I"},
        {SDL_SCANCODE_I, SDLK_i, KMOD_LSHIFT, "I"},
        {SDL_SCANCODE_Q, SDLK_a, 0, "A"},  // AZERTY
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "Kp8"},
        {SDL_SCANCODE_UP, SDLK_UP, 0, "Up"},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, "Alt-Enter"},
        {SDL_SCANCODE_F11, SDLK_F11, 0, "F11"},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, "Pause"},
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, nullptr},  // Ctrl-Break stays the program's
    };
    for (const auto& c : cases) {
        const auto key = host::window::BoundKeyFor(c.scancode, c.sym, c.mod);
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        if (!c.name) {
            EXPECT_FALSE(key);
            continue;
        }
        ASSERT_TRUE(key);
        EXPECT_EQ(host::KeyName(*key), c.name);
        EXPECT_EQ(host::ParseKeyName(c.name), key);
    }
}

// Without /joy the pad's cross and stick steer, A and Start are Enter, B and
// Back are Esc, each once a press; with /joy only bound buttons are keys.
TEST(GamepadKeys, APressGivesItsActionOnce) {
    host::Bindings b;
    ASSERT_EQ(b.Add("space:Pad-X"), "");
    ASSERT_EQ(b.Add("pause:Pad-Start"), "");  // over the pad's own Enter
    const auto bit = [](PadButton p) { return 1u << static_cast<int>(p); };
    const struct {
        bool joy;
        std::vector<host::PadState> states;
        std::vector<Action> actions;
    } cases[] = {
        {false,
         {{bit(PadButton::DpadUp)}, {bit(PadButton::DpadUp)}, {0}, {bit(PadButton::DpadUp)}},
         {Action::Up, Action::Up}},
        {false,
         {{bit(PadButton::A)}, {bit(PadButton::A) | bit(PadButton::B)}, {bit(PadButton::Back)}},
         {Action::Enter, Action::Esc, Action::Esc}},
        {false, {{bit(PadButton::X) | bit(PadButton::Start) | bit(PadButton::Y)}}, {Action::Space, Action::Pause}},
        // The stick: past half way, along the axis pushed furthest.
        {false,
         {{0, -20000, 3000}, {0, -30000, 0}, {0, -12000, 0}, {0, 1000, 32767}, {0, 0, 0}, {0, 0, 20000}},
         {Action::Left, Action::Down, Action::Down}},
        {false, {{0, 15000, 0}, {0, 0, -15000}}, {}},
        {true, {{bit(PadButton::DpadUp) | bit(PadButton::A)}, {0, 0, -32768}, {bit(PadButton::X)}}, {Action::Space}},
    };
    for (const auto& c : cases) {
        host::PadKeys pad(b, c.joy);
        std::vector<Action> out;
        for (const host::PadState& s : c.states) pad.Update(s, out);
        EXPECT_EQ(out, c.actions) << "joy " << c.joy << ", " << c.states.size() << " states";
    }
    EXPECT_TRUE(host::JoySwitchGiven("/gm /JOY"));
    EXPECT_TRUE(host::JoySwitchGiven("/Joy"));
    EXPECT_FALSE(host::JoySwitchGiven("/joystick /gm"));
    EXPECT_FALSE(host::JoySwitchGiven(""));
}

TEST(Signs, TheVolumeStandsTwoSecondsAndFadesAPauseStandsWhileItLasts) {
    constexpr uint64_t s = 1000000000;
    host::Signs signs;
    EXPECT_EQ(signs.At(0).kind, host::Sign::Kind::None);
    signs.Volume(70, 10 * s);
    EXPECT_EQ(signs.At(10 * s).kind, host::Sign::Kind::Volume);
    EXPECT_EQ(signs.At(10 * s).alpha, 255);
    EXPECT_EQ(signs.At(10 * s).volume, 70);
    EXPECT_EQ(signs.At(11 * s + s / 2).alpha, 255);
    const int fading = signs.At(11 * s + 3 * s / 4).alpha;
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, 255);
    EXPECT_EQ(signs.At(12 * s).kind, host::Sign::Kind::None);

    signs.Pause(host::Sign::Kind::FocusPaused, 20 * s);
    EXPECT_EQ(signs.At(100 * s).kind, host::Sign::Kind::FocusPaused);
    EXPECT_EQ(signs.At(100 * s).alpha, 255);
    signs.Volume(60, 100 * s);  // the volume over the pause, then the pause again
    EXPECT_EQ(signs.At(101 * s).kind, host::Sign::Kind::Volume);
    EXPECT_EQ(signs.At(103 * s).kind, host::Sign::Kind::FocusPaused);
    signs.Pause(host::Sign::Kind::None, 110 * s);
    EXPECT_EQ(signs.At(110 * s + s / 4).kind, host::Sign::Kind::FocusPaused);
    EXPECT_LT(signs.At(110 * s + s / 4).alpha, 255);
    EXPECT_EQ(signs.At(111 * s).kind, host::Sign::Kind::None);

    EXPECT_EQ(host::SignText({host::Sign::Kind::Volume, 70, 255}), "VOLUME 70%");
    EXPECT_EQ(host::StatusText({host::Sign::Kind::Volume, 70, 255}), "zubi: volume 70%");
    // The sign lies inside the picture, its letters inside its box.
    const host::window::Rect picture{100, 0, 1280, 960};
    const auto rects = host::SignRects({host::Sign::Kind::Paused, 0, 255}, picture);
    ASSERT_GT(rects.size(), 1u);
    for (const auto& r : rects) {
        EXPECT_GE(r.x, rects[0].x);
        EXPECT_LE(r.x + r.w, rects[0].x + rects[0].w);
        EXPECT_GE(r.y, rects[0].y);
        EXPECT_LE(r.y + r.h, rects[0].y + rects[0].h);
    }
    EXPECT_GE(rects[0].x, picture.x);
    EXPECT_LE(rects[0].x + rects[0].w, picture.x + picture.w);
    EXPECT_TRUE(host::SignRects({}, picture).empty());
}

}  // namespace

namespace {

// The host's keys are where players look: --help and the manual page; the
// page in the tree is a template that the build fills in.
TEST(Documentation, HelpAndTheManualPageNameTheHostsKeys) {
    const std::string help = host::HostHelp();
    std::string manual = harness::ReadFile(ZUBI_GAME_DIR "/../doc/zubi.6");
    ASSERT_FALSE(manual.empty());
    EXPECT_EQ(manual.find('@'), std::string::npos) << "the built page still holds a placeholder";
    EXPECT_NE(harness::ReadFile(ZUBI_SOURCE_DIR "/doc/zubi.6.in").find("@PROJECT_VERSION@"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(ZUBI_SOURCE_DIR "/doc/zubi.6"));
    for (const char* key : {"Pause", "F11", "F12", "Alt-Enter", "Alt -", "Alt +", "--bind", "--unfocused", "Start"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
    for (const char* key : {"Pause", "F11", "F12", "Alt\\-Enter", "Alt\\-minus", "Alt\\-plus",
                            "\\-\\-bind=", "Pad\\-Start", "bind = up:I"})
        EXPECT_NE(manual.find(key), std::string::npos) << key;
}

}  // namespace
