// SPDX-License-Identifier: MIT
// The command tail through SwitchGiven and the sound switch search (with
// the device's patch file and report), and the video unit's "/safe".
#include <cstdio>
#include <string>
#include <string_view>

#include "common/fuzz_pc.h"
#include "common/program.h"
#include "sound/sound.h"
#include "support/console.h"
#include "support/timer.h"
#include "video/video.h"

namespace {

// Uses the input as a command tail and compares the program's switch search with a simple parser
// of its own. The entry point cuts the tail and keeps it here, so that the body running on the
// virtual PC checks against the same text the machine was given. After the switches, the body
// starts the sound search and checks the chosen device and port, then starts video.
std::string g_tail;

// The parameters of a DOS command tail, the way a user reads them.
bool Given(std::string_view tail, std::string_view wanted) {
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    };
    const std::string w = upper(std::string(wanted));
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) <= 32) ++i;
        const size_t start = i;
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) > 32) ++i;
        // Only a whole parameter counts, in either case: the tail "/Joy /cms:240" holds "/joy" but
        // not "/cms".
        if (i > start && upper(std::string(tail.substr(start, i - start))) == w) return true;
    }
    return false;
}

constexpr const char* kSwitches[] = {"/?",       "/help",      "/debug",  "/joy",        "/safe", "/auto",
                                     "/speaker", "/tandysoun", "/cms",    "/adlib",      "/gm",   "/mt32",
                                     "/midi",    "/cms:240",   "/gm:300", "/tandysound", "/Joy",  "/SAFE"};

bool PortAllowed(sound::SoundDevice device, uint16_t port) {
    const sound::SoundDeviceRow& row = sound::SoundDeviceTable[device];
    if (port == row.defaultPort) return true;
    // List numbers start at 1, with 0 for a device that has no list, so this test must come before
    // the subtraction below.
    if (row.portList == 0) return false;
    // A zero entry in a list never makes port 0 acceptable; only a default port of 0 can.
    for (uint16_t p : sound::PortList[row.portList - 1])
        if (p == port && p != 0) return true;
    return false;
}

void Body() {
    for (const char* s : kSwitches)
        if (support::SwitchGiven(s) != Given(g_tail, s)) {
            std::fprintf(stderr, "switch %s\n", s);
            fuzz::Fail("SwitchGiven disagrees with the parameters of the command tail");
        }
    support::InitTimer();
    sound::PatchBlock = {};
    sound::InitSound();
    // Must come before the port check, which uses the device as an index into the table.
    if (sound::Device >= sound::kDeviceCount) fuzz::Fail("the sound search chose no device of the table");
    if (!PortAllowed(sound::Device, sound::BasePort))
        fuzz::Fail("the sound search chose a port outside the device's list");
    video::InitVideo();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tail is what DOS keeps: at most 127 characters, ended by CR.
    g_tail.assign(reinterpret_cast<const char*>(data), size > 127 ? 127 : size);
    // Text after the first CR is dropped: "/joy", CR, "/cms" leaves only "/joy".
    if (const size_t cr = g_tail.find('\r'); cr != std::string::npos) g_tail.resize(cr);
    fuzz::RunSetup setup;
    setup.commandTail = g_tail;
    fuzz::ExpectNamedExit(fuzz::RunProgram(setup, Body));
    return 0;
}
