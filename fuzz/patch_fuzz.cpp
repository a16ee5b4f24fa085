// SPDX-License-Identifier: MIT
// The patch files (PAT_ADLB.DAT, PAT_GM.DAT, PAT_MT32.DAT, PAT_CUST.DAT)
// through the sound start-up that loads and uses them, and the theme whose
// restarts send the programs of its instruments.
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/timer.h"
#include "video/video.h"

namespace {

struct PatchDevice {
    const char* file;
    const char* tail;
};
constexpr PatchDevice kDevices[] = {
    {"PAT_ADLB.DAT", "/adlib"}, {"PAT_GM.DAT", "/gm"}, {"PAT_MT32.DAT", "/mt32"}, {"PAT_CUST.DAT", "/midi"}};

void Body() {
    fuzz::NoteHeapStart();
    support::InitTimer();
    video::InitVideo();
    // The theme first, so that the patch block is the last one on the heap.
    sound::Device = sound::kNoSound;
    sound::MidiClass = false;
    sound::SoundActive = false;
    sound::Theme = {};
    sound::MusicLoad(sound::Theme, "THEME");
    sound::PatchBlock = {};
    sound::InitSound();
    fuzz::PoisonHeapAfter(sound::PatchBlock.end);
    support::StartTimer();
    sound::StartSound();
    // What start-up does with the patch data.
    if (sound::Device == sound::kAdlib)
        for (uint8_t channel = 0; channel < 3; ++channel)
            sound::AdlibLoadPatch(channel, sound::PatchBlock.data, sound::PatchBlock.size);
    if (sound::MidiClass)
        for (uint8_t channel = 4; channel <= 6; ++channel)
            sound::MidiMessage2(sound::kMidiProgram, channel, sound::PatchByte(static_cast<uint16_t>(channel + 5)));
    sound::MusicRestart(sound::Theme);
    for (int i = 0; i < 300; ++i) sound::MusicStep(sound::Theme);
    sound::MusicRestart(sound::Theme);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const PatchDevice& d : kDevices) {
        fuzz::WriteFile(d.file, data, size);
        fuzz::RunSetup setup;
        setup.commandTail = d.tail;
        fuzz::ExpectNamedExit(fuzz::RunProgram(setup, Body));
        fuzz::RestoreFile(d.file);
    }
    return 0;
}
