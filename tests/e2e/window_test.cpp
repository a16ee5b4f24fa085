// SPDX-License-Identifier: MIT
// The window as a player uses it, on an X server of the test's own: pause on
// the Pause key and while the focus is away; the picture fits the window in
// every size and in fullscreen, with a window manager and without one.
#include <gtest/gtest.h>

#ifdef ZUBI_TEST_X11

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"
#include "e2e/xserver.h"
#include "host/frontend/window_fit.h"

namespace {

// How long a run in a window may take at most: a loaded machine may be slow
// to start the window manager, to open the window and to carry out what
// the test asks of it, and each step waits for what it is for.
constexpr int kLimitMs = 120000;
// How long a step of ToggleFullscreen waits for the window to show it.
constexpr int kStepMs = 20000;

// Runs zubi in a window on `x` with the real clock; `during` sees the run
// every 10 ms with its window (0 until it is there) and the milliseconds
// since the start, and answers true when it is done.
int RunInWindow(hardening::XServer& x, harness::ScratchDir& dir, const std::vector<std::string>& extra,
                const std::function<bool(Window, int)>& during) {
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    const std::string asan = hardening::LeakChecksOff();
    std::vector<std::string> args{"--display=window", "--clock=real",       "--audio=none",
                                  "--midi=none",      "--input=script.txt", "--trace=trace.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    Window w = 0;
    bool done = false;
    const auto run = hardening::RunPlain(
        hardening::ZubiCommand(args), dir.path(),
        [&](pid_t pid, int ms) {
            // SDL may make the window anew while it
            // chooses its renderer: the one that is
            // there now.
            if (!w || x.Title(w).empty()) w = x.Find("ZUBI ZUBI");
            if (!w) w = x.Find("ZUBI ZUBI (paused)");
            if (!done && during(w, ms)) {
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

// A step of a pause scenario: at `ms`, do `act`; then the title should read
// `title` and the picture should stand still (or not: the title screen's
// lights run 15 times a second).
struct Step {
    int ms;
    std::function<void(hardening::XServer&, Window)> act;
    const char* title;
    bool still;
};

void Play(const std::vector<std::string>& extra, const std::vector<Step>& steps) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    harness::ScratchDir dir;
    dir.CopyGameData();
    // The title screen writes to the ports at every step of its animation.
    dir.Write("script.txt", "# the title screen\n");
    size_t next = 0;
    uint64_t picture = 0;
    int checkAt = -1;
    const int code = RunInWindow(x, dir, extra, [&](Window w, int ms) {
        if (!w || next >= steps.size()) return w && next >= steps.size();
        const Step& s = steps[next];
        if (checkAt < 0 && ms >= s.ms) {
            s.act(x, w);
            checkAt = ms + 500;  // the window has taken it in
            return false;
        }
        if (checkAt >= 0 && ms >= checkAt && picture == 0) {
            picture = x.Picture(w);
            return false;
        }
        if (checkAt >= 0 && ms >= checkAt + 500) {
            // Running: the picture changes within three seconds (a loaded
            // machine may be slow to show it); paused: it stays for half
            // a second.
            const bool changed = x.Picture(w) != picture;
            if (!s.still && !changed && ms < checkAt + 3000) return false;
            EXPECT_EQ(x.Title(w), s.title) << "step " << next;
            if (s.still) {
                EXPECT_FALSE(changed) << "step " << next << ": the machine ran on while paused";
            } else {
                EXPECT_TRUE(changed) << "step " << next << ": the machine stands still";
            }
            ++next;
            checkAt = -1;
            picture = 0;
        }
        return false;
    });
    EXPECT_EQ(next, steps.size()) << "the window never came";
    EXPECT_EQ(code, 0);
}

auto Focus(bool on) {
    return [on](hardening::XServer& x, Window w) { x.Focus(on ? w : 0); };
}
auto Press(KeySym k) {
    return [k](hardening::XServer& x, Window w) { x.Key(w, k); };
}

TEST(WindowPause, ThePauseKeyHoldsThePcUntilTheNextKey) {
    Play({}, {{1500, Focus(true), "ZUBI ZUBI", false},
              {0, Press(XK_Pause), "ZUBI ZUBI (paused)", true},
              {0, Press(XK_x), "ZUBI ZUBI", false}});
}

TEST(WindowPause, AWindowWithoutTheFocusPauses) {
    Play({}, {{1500, Focus(true), "ZUBI ZUBI", false},
              {0, Focus(false), "ZUBI ZUBI (paused)", true},
              {0, Focus(true), "ZUBI ZUBI", false}});
}

// A key that reaches the window while the focus is away is not kept for
// later: the Esc typed then does not leave the title once the focus is back.
TEST(WindowPause, AKeyWhileTheFocusIsAwayGoesNowhere) {
    Play({}, {{1500, Focus(true), "ZUBI ZUBI", false},
              {0, Focus(false), "ZUBI ZUBI (paused)", true},
              {0, Press(XK_Escape), "ZUBI ZUBI (paused)", true},
              {0, Focus(true), "ZUBI ZUBI", false}});
}

TEST(WindowPause, UnfocusedRunKeepsItRunning) {
    Play({"--unfocused=run"}, {{1500, Focus(true), "ZUBI ZUBI", false}, {0, Focus(false), "ZUBI ZUBI", false}});
}

// The bounding box of what is not black.
host::window::Rect Drawn(const hardening::XServer::Image& image) {
    int x0 = image.w, y0 = image.h, x1 = -1, y1 = -1;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            if (image.at(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The title screen is drawn inside the picture's place and nearly fills it
// (its outer pixels are partly black).
void ExpectFilled(const hardening::XServer::Image& image, host::Scaling scaling, const char* what) {
    const auto want = host::window::FitPicture(image.w, image.h, scaling);
    const auto got = Drawn(image);
    SCOPED_TRACE(std::string(what) + " in " + std::to_string(image.w) + "x" + std::to_string(image.h));
    EXPECT_GE(got.x, want.x);
    EXPECT_GE(got.y, want.y);
    EXPECT_LE(got.x + got.w, want.x + want.w);
    EXPECT_LE(got.y + got.h, want.y + want.h);
    EXPECT_GE(got.w, want.w * 95 / 100);
    EXPECT_GE(got.h, want.h * 95 / 100);
}

// F11 twice: fullscreen covers the screen with the picture at 4:3, and back
// in the window the picture fills the window again.
void ToggleFullscreen(bool windowManager) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    if (windowManager && !x.StartWindowManager()) GTEST_SKIP() << "no openbox to manage the window";
    harness::ScratchDir dir;
    dir.Write("script.txt", "# the title screen\n");
    dir.CopyGameData();
    int step = 0, at = 0, since = 0;
    hardening::XServer::Image window, full, back;
    // Each picture is taken once the window shows what the step is for
    // (a window may be unmapped for a moment while it changes), at most
    // kStepMs after the step began.
    const int code = RunInWindow(x, dir, {}, [&](Window w, int ms) {
        if (!w || ms < 1500 || ms < at) return false;
        if (since == 0) since = ms;
        const bool late = ms - since > kStepMs;
        switch (step) {
            case 0:
                window = x.Grab(w);
                if (window.w == 0 && !late) return false;
                x.Focus(w);
                x.Key(w, XK_F11);
                break;
            case 1:
                full = x.Grab(w);
                if (full.w != 1024 && !late) return false;
                x.Key(w, XK_F11);
                break;
            default:
                back = x.Grab(w);
                if (back.w != window.w && !late) return false;
                return true;
        }
        ++step;
        since = 0;
        at = ms + 700;
        return false;
    });
    EXPECT_EQ(code, 0);
    ASSERT_GT(back.w, 0) << "the window never came";
    EXPECT_EQ(full.w, 1024);
    EXPECT_EQ(full.h, 768);
    EXPECT_EQ(back.w, window.w);
    EXPECT_EQ(back.h, window.h);
    ExpectFilled(window, host::Scaling::Aspect, "the window");
    ExpectFilled(full, host::Scaling::Aspect, "fullscreen");
    ExpectFilled(back, host::Scaling::Aspect, "the window again");
}

TEST(WindowFit, FullscreenWithoutAWindowManager) { ToggleFullscreen(false); }
TEST(WindowFit, FullscreenWithAWindowManager) { ToggleFullscreen(true); }

// The spacing of the colour changes along x and along y, counted from the
// picture's place: every pixel of the picture is as wide and as high as any
// other.
int Spacing(const hardening::XServer::Image& image, bool alongX, int from) {
    int g = 0;
    for (int y = alongX ? 0 : 1; y < image.h; ++y)
        for (int x = alongX ? 1 : 0; x < image.w; ++x)
            if (image.at(x, y) != (alongX ? image.at(x - 1, y) : image.at(x, y - 1)))
                g = std::gcd(g, (alongX ? x : y) - from);
    return g;
}

TEST(WindowFit, IntegerScalingGivesEveryPixelTheSameSize) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    harness::ScratchDir dir;
    dir.Write("script.txt", "# the title screen\n");
    dir.CopyGameData();
    struct Size {
        int w, h, px, py;
    };
    const Size kSizes[] = {{800, 600, 5, 6}, {1000, 700, 6, 7}, {700, 650, 4, 5}};
    std::vector<hardening::XServer::Image> shots;
    size_t next = 0;
    int at = 0;
    const int code = RunInWindow(x, dir, {"--scaling=integer"}, [&](Window w, int ms) {
        if (!w || ms < 1500 || ms < at) return false;
        at = ms + 700;
        if (next > 0) shots.push_back(x.Grab(w));
        if (next == std::size(kSizes)) return true;
        x.MoveResize(w, 0, 0, kSizes[next].w, kSizes[next].h);
        ++next;
        return false;
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(shots.size(), std::size(kSizes)) << "the window never came";
    for (size_t i = 0; i < shots.size(); ++i) {
        const auto& shot = shots[i];
        ASSERT_EQ(shot.w, kSizes[i].w);
        ASSERT_EQ(shot.h, kSizes[i].h);
        const auto place = host::window::FitPicture(shot.w, shot.h, host::Scaling::Integer);
        EXPECT_EQ(place.w, 160 * kSizes[i].px);
        EXPECT_EQ(place.h, 100 * kSizes[i].py);
        ExpectFilled(shot, host::Scaling::Integer, "integer scaling");
        EXPECT_EQ(Spacing(shot, true, place.x), kSizes[i].px) << shot.w << "x" << shot.h;
        EXPECT_EQ(Spacing(shot, false, place.y), kSizes[i].py) << shot.w << "x" << shot.h;
    }
}

// F12 saves the picture; the message names the whole path and stands on a
// line of its own, not after "Press any key to continue".
TEST(WindowSnapshot, TheMessageNamesThePathOnALineOfItsOwn) {
    hardening::XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", "# the title screen\n");
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    const std::string asan = hardening::LeakChecksOff();
    Window w = 0;
    bool pressed = false, left = false;
    const auto run = hardening::RunOnTerminal(
        hardening::ZubiCommand(
            {"--display=window", "--clock=real", "--audio=none", "--midi=none", "--input=script.txt"}),
        dir.path(),
        [&](pid_t pid, int ms) {
            if (!w || x.Title(w).empty()) w = x.Find("ZUBI ZUBI");
            if (w && !pressed && ms >= 1500) {
                pressed = true;
                x.Focus(w);
                x.Key(w, XK_F12);
            }
            if (pressed && !left && ms >= 3000) {
                left = true;
                ::kill(pid, SIGTERM);
            }
        },
        20000);
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (previous) ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv("DISPLAY");
    EXPECT_EQ(run.exitCode, 0);
    const std::string path = std::filesystem::canonical(dir.path()).string() + "/zubi-0001.png";
    EXPECT_TRUE(dir.Exists("zubi-0001.png"));
    EXPECT_NE(run.output.find("Press any key to continue\r\nzubi: saved " + path + "\r\n"), std::string::npos)
        << run.output.substr(0, 2000);
}

}  // namespace

#endif
