// SPDX-License-Identifier: MIT
// The everyday path in a window, as a player takes it with the defaults (no
// option, no switch: the AdLib the search finds, the focus pause), on an X
// server of the test's own, with a window manager and without one: the
// title, Enter, a game that loses every life, the initials, the table, and
// Esc on the title, after which the program ends at once.  And the window's
// connection lost in the middle of a game: the game is left as the close
// button leaves it and its score is kept.
#include <gtest/gtest.h>

#ifdef ZUBI_TEST_X11

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"
#include "e2e/xserver.h"
#include "host/frontend/window_fit.h"

namespace {

using hardening::XServer;

// SCORES.DAT with five entries of 5 points: any game with a dot eaten places
// first.
std::string LowTable() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::string("\x05\0\0\0\x03OLD\0", 9);
    return s + std::string(4, '\0');
}

// What the window shows, told apart by the colours of two places of the
// picture: the title's logo (yellow letters, top right) and the box of the
// initials' entry ("EXCELLENT!" in yellow on blue, over the maze).
enum class Screen { Other, Title, Initials };

Screen Classify(const XServer::Image& image) {
    if (image.w <= 0 || image.h <= 0) return Screen::Other;
    const auto place = host::window::FitPicture(image.w, image.h, host::Scaling::Aspect);
    // The share of the samples of the picture's area (x0, y0)-(x1, y1), in
    // the adapter's 640 x 400 pixels, that have the colour `rgb`.
    auto share = [&](int x0, int y0, int x1, int y1, uint32_t rgb) {
        int n = 0, hits = 0;
        for (int y = y0; y < y1; y += 3)
            for (int x = x0; x < x1; x += 3) {
                const int wx = place.x + x * place.w / 640, wy = place.y + y * place.h / 400;
                if (wx < 0 || wy < 0 || wx >= image.w || wy >= image.h) continue;
                ++n;
                hits += image.at(wx, wy) == rgb;
            }
        return n ? static_cast<double>(hits) / n : 0.0;
    };
    constexpr uint32_t kYellow = 0xFFFF55, kBlue = 0x0000AA;
    if (share(360, 5, 630, 55, kYellow) > 0.2) return Screen::Title;
    if (share(80, 65, 260, 95, kYellow) > 0.1 && share(80, 65, 260, 95, kBlue) > 0.5) return Screen::Initials;
    return Screen::Other;
}

// The environment of a run as a player's: the test's X server, SDL's
// audio on its dummy driver, and no config file of the user's.
class PlayerEnvironment {
public:
    PlayerEnvironment(const XServer& x, const harness::ScratchDir& dir) {
        Set("DISPLAY", x.name());
        Set("SDL_AUDIODRIVER", "dummy");
        Set("XDG_CONFIG_HOME", dir.path());
        // The X and OpenGL libraries keep memory to the end on purpose.
        asan_ = hardening::LeakChecksOff();
    }
    ~PlayerEnvironment() {
        ::setenv("ASAN_OPTIONS", asan_.c_str(), 1);
        for (const auto& [name, value, had] : saved_) {
            if (had) ::setenv(name.c_str(), value.c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name, value.c_str(), 1);
    }
    std::vector<Saved> saved_;
    std::string asan_;
};

struct Journey {
    bool left = false;  // Esc was pressed on the title at the end
    int exitCode = -1;
    int escToExitMs = -1;  // from that Esc to the end of the process
    std::string scores;    // SCORES.DAT afterwards
    std::string where;     // how far it came
    bool lost = false;     // the connection was taken from it
};

// How long the program has from the Esc on the title to its end; and how
// long the test waits for it before it takes the program for hung.
constexpr int kLeaveMs = 2000;
constexpr int kHungMs = 5000;

// How a run ends.
enum class Ending {
    EscOnTheFirstTitle,
    // The player starts a game with Enter, cuts the theme short with Space,
    // lets the eater lose every life, types the initials ZUB and Enter, and
    // presses Esc when the title is back.
    WholeGame,
    // Three seconds into the game the connection to the X server is lost:
    // the server ends, or the program's connection is killed.
    ServerEnds,
    ClientKilled,
};

// Runs zubi without any option in a window on `x` to `ending`.
Journey PlayTheDefaultPath(XServer& x, Ending ending) {
    const bool wholeGame = ending != Ending::EscOnTheFirstTitle;
    const bool loss = ending == Ending::ServerEnds || ending == Ending::ClientKilled;
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("SCORES.DAT", LowTable());
    PlayerEnvironment env(x, dir);
    enum Step { FirstTitle, Theme, Game, Initials, TitleAgain, Left, Lost } step = FirstTitle;
    Journey j;
    Window w = 0;
    int nextLook = 0, at = 0, escAt = -1;
    using Clock = std::chrono::steady_clock;
    Clock::time_point esc;
    const auto run = hardening::RunPlain(
        hardening::ZubiCommand({}), dir.path(),
        [&](pid_t pid, int ms) {
            if (step == Left) {
                if (ms - escAt > kHungMs) ::kill(pid, SIGKILL);
                return;
            }
            if (step == Lost) return;  // nothing more of the X server's
            if (ms < nextLook) return;
            nextLook = ms + 100;
            if (!w || x.Title(w).empty()) w = x.Find("ZUBI ZUBI");
            if (!w) return;
            const Screen screen = Classify(x.Grab(w));
            auto press = [&](KeySym k) {
                x.Focus(w);  // the player's click into the window
                x.Key(w, k);
            };
            auto leave = [&] {
                press(XK_Escape);
                esc = Clock::now();
                escAt = ms;
                step = Left;
            };
            switch (step) {
                case FirstTitle:
                    if (screen != Screen::Title) return;
                    if (!wholeGame) return leave();
                    press(XK_Return);
                    step = Theme;
                    at = ms + 1000;
                    return;
                case Theme:
                    if (ms < at) return;
                    press(XK_space);
                    step = Game;
                    at = ms + 3000;
                    return;
                case Game:
                    if (loss && ms >= at) {
                        if (ending == Ending::ServerEnds) x.End();
                        else x.KillClient(w);
                        step = Lost;
                        return;
                    }
                    if (screen != Screen::Initials) return;
                    step = Initials;
                    at = ms + 300;
                    return;
                case Initials:
                    if (ms < at) return;
                    for (KeySym k : {XK_z, XK_u, XK_b, XK_Return}) press(k);
                    step = TitleAgain;
                    return;
                case TitleAgain:
                    if (screen == Screen::Title) leave();
                    return;
                case Left:
                case Lost: return;
            }
        },
        wholeGame ? 240000 : 60000);
    j.left = step == Left;
    if (j.left)
        j.escToExitMs =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - esc).count());
    const char* names[] = {"the first title", "the theme", "the game",           "the initials",
                           "the title again", "the leave", "the lost connection"};
    j.where = names[step];
    j.lost = step == Lost;
    j.exitCode = run.exitCode;
    j.scores = dir.Read("SCORES.DAT");
    return j;
}

// How many times each form of the path is taken in a row: twenty for the
// leave from the first title; the whole game (a minute and more of real
// time) once, or ZUBI_JOURNEYS times.
int Times(const char* variable, int otherwise) {
    const char* v = std::getenv(variable);
    return v && std::atoi(v) > 0 ? std::atoi(v) : otherwise;
}

struct Path {
    const char* name;
    bool windowManager;
    bool wholeGame;
};
void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

class WindowJourney : public testing::TestWithParam<Path> {};

TEST_P(WindowJourney, EndsWithinTwoSecondsOfEscOnTheTitle) {
    const Path& p = GetParam();
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    if (p.windowManager && !x.StartWindowManager()) GTEST_SKIP() << "no openbox to manage the window";
    const int times = p.wholeGame ? Times("ZUBI_JOURNEYS", 1) : 20;
    int inTime = 0, slowest = 0;
    for (int i = 0; i < times; ++i) {
        const Journey j = PlayTheDefaultPath(x, p.wholeGame ? Ending::WholeGame : Ending::EscOnTheFirstTitle);
        SCOPED_TRACE("run " + std::to_string(i + 1) + " of " + std::to_string(times));
        ASSERT_TRUE(j.left) << "the path stopped at " << j.where;
        EXPECT_EQ(j.exitCode, 0);
        EXPECT_LE(j.escToExitMs, kLeaveMs) << (j.exitCode == 137 ? "the program hung after the Esc" : "");
        if (p.wholeGame) {
            ASSERT_EQ(j.scores.size(), 49u);
            EXPECT_EQ(j.scores.substr(4, 5), std::string("\x03ZUB\0", 5)) << "the initials are not first";
        }
        if (j.exitCode == 0 && j.escToExitMs <= kLeaveMs) ++inTime;
        slowest = std::max(slowest, j.escToExitMs);
    }
    std::printf("%d of %d runs ended within %d ms of the Esc (the slowest in %d ms)\n", inTime, times, kLeaveMs,
                slowest);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowJourney,
                         testing::Values(Path{"LeaveFromTheTitle", false, false},
                                         Path{"LeaveFromTheTitleWithAWindowManager", true, false},
                                         Path{"WholeGame", false, true},
                                         Path{"WholeGameWithAWindowManager", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection to the X server lost in a game that places: the game is
// left as the window's close button leaves it (the program says so), its
// score is saved without initials, and the exit code is 0.
struct Loss {
    const char* name;
    bool windowManager;
    Ending ending;
};
void PrintTo(const Loss& l, std::ostream* os) { *os << l.name; }

class WindowConnection : public testing::TestWithParam<Loss> {};

TEST_P(WindowConnection, LostInAGameLeavesItAndKeepsTheScore) {
    const Loss& l = GetParam();
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    if (l.windowManager && !x.StartWindowManager()) GTEST_SKIP() << "no openbox to manage the window";
    const Journey j = PlayTheDefaultPath(x, l.ending);
    ASSERT_TRUE(j.lost) << "the path stopped at " << j.where;
    EXPECT_EQ(j.exitCode, 0);
    ASSERT_EQ(j.scores.size(), 49u);
    EXPECT_NE(j.scores.substr(0, 4), LowTable().substr(0, 4)) << "the game's score was lost";
    EXPECT_EQ(j.scores[4], 0) << "initials were entered";
    EXPECT_EQ(j.scores.substr(9, 9), LowTable().substr(0, 9));
}

INSTANTIATE_TEST_SUITE_P(Losses, WindowConnection,
                         testing::Values(Loss{"ServerEnds", false, Ending::ServerEnds},
                                         Loss{"ServerEndsUnderAWindowManager", true, Ending::ServerEnds},
                                         Loss{"ClientKilled", false, Ending::ClientKilled},
                                         Loss{"ClientKilledUnderAWindowManager", true, Ending::ClientKilled}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
