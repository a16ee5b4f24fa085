// SPDX-License-Identifier: MIT
// THEME.DAT through MusicLoad and MusicStep, on the device that a hash of
// the input picks (speaker, Tandy, C/MS, AdLib, General MIDI, MT-32).
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/timer.h"

namespace {

constexpr const char* kDevices[] = {"/speaker", "/tandysoun", "/cms", "/adlib", "/gm", "/mt32"};
constexpr int kSteps = 20000;

void Play(sound::Music& music, int steps) {
    for (int i = 0; i < steps; ++i)
        if (!sound::MusicStep(music)) break;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("THEME.DAT", data, size);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    fuzz::RunSetup setup;
    setup.commandTail = kDevices[hash % (sizeof kDevices / sizeof kDevices[0])];
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::NoteHeapStart();
        fuzz::StartServices();
        support::StartTimer();
        const uint32_t before = platform::MemAvail();
        sound::Theme = {};
        sound::MusicLoad(sound::Theme, "THEME");
        const sound::MusicTrack* last = sound::Theme.tracks;
        while (last->next != nullptr) last = last->next;
        fuzz::PoisonHeapAfter(last->data + last->length);
        sound::StartSound();
        // The wait before a game: the theme to its end, then a restart; the
        // next game cuts it short.
        Play(sound::Theme, kSteps);
        sound::MusicRestart(sound::Theme);
        Play(sound::Theme, 500);
        sound::MusicRestart(sound::Theme);
        sound::StopSound();
        sound::MusicFree(sound::Theme);
        if (platform::MemAvail() != before) fuzz::Fail("MusicFree did not give back what MusicLoad took");
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
