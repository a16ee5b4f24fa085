// SPDX-License-Identifier: MIT
// Every way out of the program gives the exit code the program promises and
// leaves no note sounding; on the terminal it also gives the terminal back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

#ifdef ZUBI_TEST_X11
#include <X11/Xlib.h>
#endif

namespace {

namespace fs = std::filesystem;

struct WayOut {
    const char* name;
    const char* script;                        // the input script
    std::function<void(harness::ScratchDir&)> prepare;  // changes to the game directory
    int signal;                                // sent after `signalMs` with the real clock; 0: none
    int exitCode;
    // The sound switches to run it with ("" the AdLib the search finds);
    // none given: every device.
    std::vector<const char*> devices = {};
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

void Remove(harness::ScratchDir& d, const char* name) { fs::remove(d.path() + "/" + name); }

const std::vector<WayOut>& AllWaysOut() {
    static const std::vector<WayOut> ways = {
        {"EscOnTheTitle", "100 Esc\n", nullptr, 0, 0},
        {"EscDuringTheTheme", "100 Enter\n300 Esc\n700 Esc\n1200 Esc\n", nullptr, 0, 0},
        {"MissingPatchFileAtTheSoundStart", "100 Esc\n",
         [](auto& d) {
             Remove(d, "PAT_ADLB.DAT");
             Remove(d, "PAT_GM.DAT");
         },
         0, 2, {"", "/gm"}},
        {"MissingTileSheetWhileLoading", "100 Esc\n", [](auto& d) { Remove(d, "MAPTILES.DAT"); }, 0, 2},
        {"ShortFontWhileLoading", "100 Esc\n", [](auto& d) { d.Write("FONTS.DAT", std::string(1000, '\0')); }, 0,
         100},
        {"SaveThatCannotBeWrittenAtTheEnd", "100 Esc\n",
         [](auto& d) { fs::create_directory(d.path() + "/SCORES.DAT"); }, 0, 5},
        {"MissingTextsAtTheEnd", "100 Esc\n", [](auto& d) { Remove(d, "TEXTS.DAT"); }, 0, 2},
        {"CtrlCOnTheTitle", "100 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlCDuringTheTheme", "100 Enter\n300 Ctrl-C\n", nullptr, 0, 255},
        {"CtrlBreakDuringTheTheme", "100 Enter\n300 Ctrl-Break\n", nullptr, 0, 255},
        {"SigtermDuringTheTheme", "60 Enter\n", nullptr, SIGTERM, 255},
        {"SighupDuringTheTheme", "60 Enter\n", nullptr, SIGHUP, 255},
        {"SigintDuringTheTheme", "60 Enter\n", nullptr, SIGINT, 255},
    };
    return ways;
}

constexpr int kSignalMs = 1500;
constexpr int kLimitMs = 20000;

// Sends the way's signal once, `kSignalMs` into the run.
std::function<void(pid_t, int)> Sender(const WayOut& w) {
    auto sent = std::make_shared<bool>(false);
    return [w, sent](pid_t pid, int ms) {
        if (w.signal != 0 && !*sent && ms >= kSignalMs) {
            *sent = true;
            ::kill(pid, w.signal);
        }
    };
}

std::vector<std::string> Arguments(const WayOut& w, const std::string& display) {
    return {"--display=" + display, w.signal ? "--clock=real" : "--clock=virtual", "--audio=none", "--midi=none",
            "--input=script.txt", "--trace=trace.txt"};
}

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, GiveTheirExitCodeAndLeaveTheSoundSilent) {
    const WayOut& w = GetParam();
    // The AdLib (found by the search), and every other device by its switch.
    std::vector<const char*> devices = w.devices;
    if (devices.empty()) devices = {"", "/speaker", "/tandysoun", "/cms", "/gm"};
    for (const char* device : devices) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        if (w.prepare) w.prepare(dir);
        dir.Write("script.txt", w.script);
        auto args = hardening::ZubiCommand(Arguments(w, "none"));
        if (*device) args.push_back(device);
        const auto run = hardening::RunPlain(args, dir.path(), Sender(w), kLimitMs);
        EXPECT_EQ(run.exitCode, w.exitCode) << w.name << " " << device;
        EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name << " " << device;
    }
}

// The last of the sequences that change a mode, among `on` and `off`.
bool EndsWith(const std::string& out, const std::string& on, const std::string& off) {
    const size_t a = out.rfind(on), b = out.rfind(off);
    return b != std::string::npos && (a == std::string::npos || b > a);
}

TEST_P(WaysOut, GiveTheTerminalBack) {
    const WayOut& w = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    if (w.prepare) w.prepare(dir);
    dir.Write("script.txt", w.script);
    const auto run =
        hardening::RunOnTerminal(hardening::ZubiCommand(Arguments(w, "terminal")), dir.path(), Sender(w), kLimitMs);
    EXPECT_EQ(run.exitCode, w.exitCode) << w.name;
    EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << w.name;
    EXPECT_TRUE(run.terminalModesRestored) << w.name << ": the terminal keeps the game's input modes";
    const std::string& out = run.output;
    if (out.find("\x1b[?1049h") != std::string::npos) {
        EXPECT_TRUE(EndsWith(out, "\x1b[?1049h", "\x1b[?1049l")) << w.name << ": the alternate screen stays";
        EXPECT_TRUE(EndsWith(out, "\x1b[?25l", "\x1b[?25h")) << w.name << ": the cursor stays hidden";
        // Nothing of the picture after the terminal was given back.
        const std::string after = out.substr(out.rfind("\x1b[?1049l"));
        EXPECT_EQ(after.find("\x1b[38;2;"), std::string::npos) << w.name;
        EXPECT_EQ(after.find("\x1b[48;2;"), std::string::npos) << w.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, WaysOut, ::testing::ValuesIn(AllWaysOut()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef ZUBI_TEST_X11

// An X server of the test's own: Xvfb on a display number it finds free
// itself (tests run at the same time each get their own).
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

    // Asks the window called `title` to close, as a window manager does when
    // its close button is pressed.  Answers false while there is none.
    bool Close(const char* title) {
        const Window w = Find(DefaultRootWindow(display_), title);
        if (!w) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
        return true;
    }

    // Destroys the window called `title` from this connection, as
    // `xdotool windowclose` does.  Answers false while there is none.
    bool Destroy(const char* title) {
        const Window w = Find(DefaultRootWindow(display_), title);
        if (!w) return false;
        XDestroyWindow(display_, w);
        XSync(display_, False);
        return true;
    }

private:
    Window Find(Window w, const char* title) {
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            const bool match = std::string(name) == title;
            XFree(name);
            if (match) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    std::string name_;
    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

// Runs the theme in a window on `x` and does `end` to the window called
// "ZUBI ZUBI" once it is there: the program stops as on Ctrl-Break, exit
// code 255 and every device silent.
void EndTheWindowDuringTheTheme(XServer& x, bool (XServer::*end)(const char*)) {
    const char* previous = std::getenv("DISPLAY");
    const std::string display = previous ? previous : "";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    // The X and OpenGL libraries keep memory to the end on purpose.
    const std::string asan = hardening::LeakChecksOff();
    for (const char* device : {"", "/gm"}) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("script.txt", "60 Enter\n");
        auto args = hardening::ZubiCommand({"--display=window", "--clock=real", "--audio=none", "--midi=none",
                                            "--input=script.txt", "--trace=trace.txt"});
        if (*device) args.push_back(device);
        bool ended = false;
        const auto run = hardening::RunPlain(
            args, dir.path(), [&](pid_t, int ms) { ended = ended || (ms >= kSignalMs && (x.*end)("ZUBI ZUBI")); },
            kLimitMs);
        EXPECT_TRUE(ended) << device << ": the window never came";
        EXPECT_EQ(run.exitCode, 255) << device;
        EXPECT_EQ(hardening::Sounding(dir.Read("trace.txt")), "") << device;
    }
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    if (previous) ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv("DISPLAY");
}

// The window's close button during the theme is a Ctrl-Break.
TEST(WindowWayOut, ClosingTheWindowDuringTheTheme) {
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    EndTheWindowDuringTheTheme(x, &XServer::Close);
}

// So is the window destroyed by another program: the X errors that follow
// are the window's close, not the end of the process.
TEST(WindowWayOut, DestroyingTheWindowDuringTheTheme) {
    XServer x;
    if (!x.display()) GTEST_SKIP() << "no Xvfb to open a window on";
    EndTheWindowDuringTheTheme(x, &XServer::Destroy);
}

#endif

}  // namespace
