// SPDX-License-Identifier: MIT
// SDL, Xlib, FluidSynth and ALSA are loaded only by a run that uses them: a
// run with no window, no loudspeaker and no MIDI sound loads none of them,
// and the binary does not name them among the libraries it needs.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/hardening.h"
#include "harness/harness.h"

namespace {

constexpr const char* kLibraries[] = {"libSDL2", "libX11", "libfluidsynth", "libasound"};

// Which of kLibraries the process has mapped.
std::set<std::string> LoadedBy(pid_t pid) {
    std::set<std::string> loaded;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* lib : kLibraries)
            if (line.find(std::string("/") + lib) != std::string::npos) loaded.insert(lib);
    return loaded;
}

struct Case {
    const char* what;
    std::vector<std::string> args;
    bool sdlAudio;  // with SDL's dummy audio driver
    // What the run loads and what it does not (a library may load others:
    // SDL loads Xlib, FluidSynth SDL and ALSA).
    std::set<std::string> loaded, notLoaded;
};
void PrintTo(const Case& c, std::ostream* os) { *os << harness::CaseName(c.what); }

class Libraries : public ::testing::TestWithParam<Case> {};

// On the title screen, a second after the start, the run has loaded what it
// uses and nothing else.
TEST_P(Libraries, ARunLoadsWhatItUses) {
    const Case& c = GetParam();
    harness::ScratchDir dir;
    const std::string old = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    if (c.sdlAudio) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> args{"--display=none", "--clock=real", "--max-ticks=100000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::set<std::string> loaded;
    bool seen = false;
    hardening::RunPlain(
        hardening::ZubiCommand(args), dir.path(),
        [&](pid_t pid, int ms) {
            if (ms < 1500 || seen) return;
            loaded = LoadedBy(pid);
            seen = true;
            ::kill(pid, SIGTERM);
        },
        20000);
    if (c.sdlAudio) {
        if (old.empty()) ::unsetenv("SDL_AUDIODRIVER");
        else ::setenv("SDL_AUDIODRIVER", old.c_str(), 1);
    }
    ASSERT_TRUE(seen);
    for (const std::string& lib : c.loaded) EXPECT_TRUE(loaded.count(lib)) << lib << " is not loaded";
    for (const std::string& lib : c.notLoaded) EXPECT_FALSE(loaded.count(lib)) << lib << " is loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Libraries,
    ::testing::Values(Case{"no front end, no sound heard",
                           {"--audio=none"},
                           false,
                           {},
                           {"libSDL2", "libX11", "libfluidsynth", "libasound"}},
                      Case{"the loudspeaker", {"--audio=sdl", "--midi=none"}, true, {"libSDL2"}, {"libfluidsynth"}},
                      Case{"General MIDI synthesised into a WAV file",
                           {"--audio=wav:out.wav", "--midi=synth:/usr/share/sounds/sf2/TimGM6mb.sf2", "/gm"},
                           false,
                           {"libfluidsynth"},
                           {}},
                      Case{"a MIDI file",
                           {"--audio=none", "--midi=file:out.mid", "/gm"},
                           false,
                           {},
                           {"libSDL2", "libX11", "libfluidsynth", "libasound"}}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

// The binary needs none of them to start: the dynamic loader, asked to
// list what it maps at the start (as ldd asks it), names none of them.
TEST(Libraries, TheBinaryDoesNotNeedThem) {
    FILE* list = ::popen("LD_TRACE_LOADED_OBJECTS=1 '" ZUBI_BINARY "'", "r");
    ASSERT_NE(list, nullptr);
    std::string mapped;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, list)) > 0;) mapped.append(buf, n);
    ASSERT_EQ(::pclose(list), 0);
    EXPECT_NE(mapped.find("libc.so"), std::string::npos) << mapped;
    for (const char* lib : kLibraries) EXPECT_EQ(mapped.find(lib), std::string::npos) << lib << " in\n" << mapped;
}

}  // namespace
