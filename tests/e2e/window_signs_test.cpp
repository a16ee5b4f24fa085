// SPDX-License-Identifier: MIT
// The window as a player with keys of their own uses it, on an X server of
// the test's own: a bound key gives its action, and the signs of the
// volume and of the pause stand over the picture on the window while no
// saved picture (--snap, F12) holds them.
#include <gtest/gtest.h>

#ifdef ZUBI_TEST_X11

#include <png.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/hardening.h"
#include "harness/harness.h"
#include "host/frontend/overlay.h"
// Last: the X11 headers define macros (None, Status) that clash with the names above.
#include "e2e/xserver.h"

namespace {

constexpr int kLimitMs = 120000;

// Runs zubi in a window on `x` (real clock, the title screen) with the
// config file `config`; `during` sees the run every 10 ms with its window
// (0 until it is there) and the milliseconds since the window came, and
// answers true when it is done.
int RunInWindow(hardening::XServer& x, harness::ScratchDir& dir, const std::string& config,
                const std::vector<std::string>& extra, const std::function<bool(Window, int)>& during) {
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    const std::string asan = hardening::LeakChecksOff();
    dir.Write("zubi.conf", config);
    dir.Write("script.txt", "# the title screen\n");
    std::vector<std::string> args{"--display=window",   "--clock=real",       "--audio=none",    "--midi=none",
                                  "--input=script.txt", "--config=zubi.conf", "--record=rec.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    Window w = 0;
    int since = -1;
    bool done = false;
    const auto run = hardening::RunPlain(
        hardening::ZubiCommand(args), dir.path(),
        [&](pid_t pid, int ms) {
            if (!w || x.Title(w).empty()) w = x.Find("ZUBI ZUBI");
            if (!w) w = x.Find("ZUBI ZUBI (paused)");
            if (w && since < 0) since = ms;
            if (!done && during(w, w ? ms - since : 0)) {
                done = true;
                ::kill(pid, SIGTERM);
            }
        },
        kLimitMs);
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (previous) ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv("DISPLAY");
    return run.exitCode;
}

// How many pixels of the sign's two colours a picture holds.
template <typename Pixels>
int SignPixels(const Pixels& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == host::kSignBox || (p & 0xFFFFFF) == host::kSignInk;
    return n;
}

// The pixels of a PNG file as 0xRRGGBB; empty when it cannot be read.
std::vector<uint32_t> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return pixels;
}

// A sign is there when it is drawn: the box and its letters are hundreds of
// pixels in a window of 1024 x 768 at most.
constexpr int kSignAtLeast = 200;

// A key bound in the config file gives its action to the program (recorded
// as the PC key it is); a bound volume key shows the volume's sign on the
// window for two seconds, and no --snap picture of the run holds it.
TEST(WindowSigns, ABoundKeyStepsTheVolumeAndItsSignIsOnTheWindowAndInNoSnap) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    harness::ScratchDir dir;
    dir.CopyGameData();
    // A picture every sixth of a second of the title screen (240 ticks a second).
    std::vector<std::string> snaps;
    for (int tick = 40; tick <= 6000; tick += 40)
        snaps.push_back("--snap=" + std::to_string(tick) + ":s" + std::to_string(tick) + ".png");
    int pressedAt = -1, shown = -1, gone = -1;
    const int code = RunInWindow(x, dir, "bind = up:I\nbind = volume-down:V\n", snaps, [&](Window w, int ms) {
        if (!w) return false;
        if (pressedAt < 0 && ms >= 1500) {
            x.Focus(w);
            x.Key(w, XK_i);
            x.Key(w, XK_v);
            pressedAt = ms;
        }
        if (pressedAt < 0) return false;
        if (shown < 0 && ms >= pressedAt + 300) shown = SignPixels(x.Grab(w).pixels);
        if (gone < 0 && ms >= pressedAt + 3500) gone = SignPixels(x.Grab(w).pixels);
        return gone >= 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_GE(shown, kSignAtLeast) << "no sign of the volume on the window";
    EXPECT_EQ(gone, 0) << "the sign stays";

    // The program saw the PC's Up for I, and neither I nor V.
    std::istringstream rec(dir.Read("rec.txt"));
    std::string line;
    long upAt = -1;
    while (std::getline(rec, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string event = line.substr(line.find(' ') + 1);
        EXPECT_TRUE(event == "Up" || event.starts_with("joy")) << line;
        if (event == "Up" && upAt < 0) upAt = std::stol(line);
    }
    ASSERT_GE(upAt, 0) << "the bound key gave no Up";
    // Every picture saved, those of the two seconds of the sign too, is
    // the program's alone.
    int whileShown = 0;
    for (int tick = 40; tick <= 6000; tick += 40) {
        const std::string name = "s" + std::to_string(tick) + ".png";
        if (!dir.Exists(name)) continue;
        const auto pixels = ReadPng(dir.path() + "/" + name);
        ASSERT_FALSE(pixels.empty()) << name;
        EXPECT_EQ(SignPixels(pixels), 0) << name;
        whileShown += tick > upAt && tick < upAt + 400;
    }
    EXPECT_GE(whileShown, 5) << "no snapshot was taken while the sign stood";
}

// The Pause key's sign stands still while the pause lasts and goes after
// it; the F12 picture of the paused window has none; the focus pause has a
// sign of its own.
TEST(WindowSigns, ThePauseSignStandsWhilePausedAndIsInNoF12Picture) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    harness::ScratchDir dir;
    dir.CopyGameData();
    int step = 0, at = 0;
    int paused = -1, still = -1, resumed = -1, unfocused = -1;
    uint64_t picture = 0;
    const int code = RunInWindow(x, dir, "", {}, [&](Window w, int ms) {
        if (!w) return false;
        switch (step) {
            case 0:
                if (ms < 1500) return false;
                x.Focus(w);
                x.Key(w, XK_Pause);
                break;
            case 1:
                if (ms < at + 600) return false;
                paused = SignPixels(x.Grab(w).pixels);
                picture = x.Picture(w);
                x.Key(w, XK_F12);
                break;
            case 2:
                if (ms < at + 600) return false;
                still = x.Picture(w) == picture;
                x.Key(w, XK_space);  // goes on, and reaches nothing
                break;
            case 3:
                if (ms < at + 1200) return false;
                resumed = SignPixels(x.Grab(w).pixels);
                x.Focus(0);
                break;
            case 4:
                if (ms < at + 800) return false;
                unfocused = SignPixels(x.Grab(w).pixels);
                return true;
        }
        ++step;
        at = ms;
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_GE(paused, kSignAtLeast) << "no sign of the pause";
    EXPECT_EQ(still, 1) << "the paused window changed";
    EXPECT_EQ(resumed, 0) << "the sign outlived the pause";
    EXPECT_GE(unfocused, kSignAtLeast) << "no sign of the focus pause";
    ASSERT_TRUE(dir.Exists("zubi-0001.png"));
    const auto saved = ReadPng(dir.path() + "/zubi-0001.png");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(SignPixels(saved), 0) << "the F12 picture holds the sign";
}

}  // namespace

#endif
