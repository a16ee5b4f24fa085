// The window as a player uses it, on an X server of the test's own: pause on
// the Pause key and while the focus is away.
#include <gtest/gtest.h>

#ifdef ZUBI_TEST_X11

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"
#include "e2e/xserver.h"

namespace {

// Runs zubi in a window on `x` with the real clock; `during` sees the run
// every 10 ms with its window (0 until it is there) and the milliseconds
// since the start, and answers true when it is done.
int RunInWindow(hardening::XServer& x, harness::ScratchDir& dir, const std::vector<std::string>& extra,
                const std::function<bool(Window, int)>& during) {
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    const std::string asan = hardening::LeakChecksOff();
    std::vector<std::string> args{"--display=window", "--clock=real", "--audio=none", "--midi=none",
                                  "--input=script.txt", "--trace=trace.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    Window w = 0;
    bool done = false;
    const auto run = hardening::RunPlain(hardening::ZubiCommand(args), dir.path(),
                                         [&](pid_t pid, int ms) {
                                             if (!w) w = x.Find("ZUBI ZUBI");
                                             if (!done && during(w, ms)) {
                                                 done = true;
                                                 ::kill(pid, SIGTERM);
                                             }
                                         },
                                         20000);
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
            EXPECT_EQ(x.Title(w), s.title) << "step " << next;
            if (s.still) {
                EXPECT_EQ(x.Picture(w), picture) << "step " << next << ": the machine ran on while paused";
            } else {
                EXPECT_NE(x.Picture(w), picture) << "step " << next << ": the machine stands still";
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

TEST(WindowPause, UnfocusedRunKeepsItRunning) {
    Play({"--unfocused=run"}, {{1500, Focus(true), "ZUBI ZUBI", false}, {0, Focus(false), "ZUBI ZUBI", false}});
}

}  // namespace

#endif
