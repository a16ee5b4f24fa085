// SPDX-License-Identifier: MIT
// The sound hardware of the virtual PC and where its sound goes: the
// speaker always, the cards the options name, the mixer with the chosen
// audio output and the MIDI interface's output; and the BIOS time service
// (interrupt 1Ah) with the Tandy sound source select.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/frontend.h"
#include "host/session.h"
#include "host/sound_outputs.h"
#include "machine/mixer.h"
#include "machine/mpu401.h"
#include "machine/opl2.h"
#include "machine/saa1099.h"
#include "machine/sn76489.h"
#include "machine/speaker.h"

namespace host {

namespace {

// BIOS data area: the time-of-day count and the midnight flag.
constexpr uint32_t kBiosTickCount = 0x46C;
constexpr uint32_t kBiosMidnight = 0x470;

// What one machine's sound installation took from the host.
struct Installation {
    machine::Mixer* mixer;
    machine::Mpu401* mpu = nullptr;
    std::unique_ptr<machine::AudioSink> audio;
    std::unique_ptr<machine::MidiSink> midi;
    bool live = false;  // an audio device or a MIDI port plays it as it comes
};
std::vector<std::unique_ptr<Installation>> g_installations;
int g_volume = 100;

// Interrupt 1Ah: 00h reads the time-of-day count into CX:DX (AL the
// midnight flag, which the read clears), 01h sets it; 80h, the PCjr and
// Tandy sound source select, needs nothing here (every sound device is
// always heard).  Other functions change nothing.
void TimeService(machine::Machine& m, platform::Registers& r) {
    uint8_t* count = m.Memory(kBiosTickCount);
    switch (r.ah()) {
        case 0x00:
            r.dx = static_cast<uint16_t>(count[0] | count[1] << 8);
            r.cx = static_cast<uint16_t>(count[2] | count[3] << 8);
            r.SetAl(*m.Memory(kBiosMidnight));
            *m.Memory(kBiosMidnight) = 0;
            break;
        case 0x01:
            count[0] = static_cast<uint8_t>(r.dx);
            count[1] = static_cast<uint8_t>(r.dx >> 8);
            count[2] = static_cast<uint8_t>(r.cx);
            count[3] = static_cast<uint8_t>(r.cx >> 8);
            *m.Memory(kBiosMidnight) = 0;
            break;
        default:
            break;
    }
}

bool AudioWanted(const Options& o, const machine::Machine& m) {
    switch (o.audio) {
        case AudioKind::Sdl: return true;
        case AudioKind::Wav:
        case AudioKind::None: return false;
        case AudioKind::Auto: break;
    }
    // The loudspeaker when someone may be listening: a window or a terminal
    // shows the game, and the clock is real (the virtual clock runs faster
    // than sound can be played).
    if (m.clock() == machine::ClockMode::Virtual) return false;
    if (o.display == DisplayKind::Auto) return WindowAvailable() || ::isatty(1);
    return o.display != DisplayKind::None;
}

std::unique_ptr<machine::MidiSink> OpenMidi(const Options& o, machine::Mixer& mixer) {
    switch (o.midi) {
        case MidiKind::Synth: return MakeSynthMidi(mixer, o.midiTarget, Mt32Chosen(o.commandTail));
        case MidiKind::Alsa: return OpenAlsaMidi(o.midiTarget);
        case MidiKind::File: return OpenMidiFile(o.midiTarget, mixer.machine());
        case MidiKind::None: break;
    }
    return nullptr;
}

// Gives back what an installation took; renders the rest first while its
// machine is still there.
void Close(Installation& in, bool machineAlive) {
    if (machineAlive) {
        in.mixer->Flush();
        in.mixer->onDestroy = nullptr;
        in.mixer->SetSink(nullptr);
        if (in.mpu) in.mpu->SetSink(nullptr);
    }
    if (in.midi) in.midi->Close();
    if (in.audio) in.audio->Close();
    in.midi.reset();
    in.audio.reset();
}

}  // namespace

void InstallSound(machine::Machine& m, const Options& o) {
    auto in = std::make_unique<Installation>();
    Installation* raw = in.get();
    machine::Mixer& mixer = m.Add<machine::Mixer>(m);
    raw->mixer = &mixer;
    g_volume = o.volume;
    mixer.SetVolume(g_volume);
    mixer.onDestroy = [raw] {
        Close(*raw, false);
        std::erase_if(g_installations, [raw](const auto& p) { return p.get() == raw; });
    };

    m.Add<machine::Speaker>(m, mixer);
    const SoundCards& cards = o.cards;
    if (cards.tandy) m.Add<machine::Sn76489>(m, mixer);
    if (cards.cms) {
        m.Add<machine::Saa1099>(m, mixer, *cards.cms);
        m.Add<machine::Saa1099>(m, mixer, static_cast<uint16_t>(*cards.cms + 2));
    }
    if (cards.adlib) m.Add<machine::Opl2>(m, mixer);
    m.SetService(0x1A, [&m](platform::Registers& r) { TimeService(m, r); });

    if (AudioWanted(o, m)) {
        raw->audio = OpenSdlAudio();
        raw->live = raw->audio != nullptr;
    } else if (o.audio == AudioKind::Wav) {
        raw->audio = OpenWavFile(o.wavPath);
    }
    mixer.SetSink(raw->audio.get());

    // A MIDI file is written even when no interface is installed: it then
    // holds nothing, which is what the program sent.
    if (cards.mpu401 || o.midi == MidiKind::File) raw->midi = OpenMidi(o, mixer);
    if (cards.mpu401) {
        raw->mpu = &m.Add<machine::Mpu401>(m, mixer, *cards.mpu401);
        raw->mpu->SetSink(raw->midi.get());
        raw->live = raw->live || (o.midi == MidiKind::Alsa && raw->midi);
    }
    g_installations.push_back(std::move(in));
}

bool SoundPlaysLive() {
    return std::any_of(g_installations.begin(), g_installations.end(), [](const auto& in) { return in->live; });
}

int SoundVolume() { return g_volume; }

int ChangeVolume(int steps) {
    g_volume = std::clamp(g_volume + 10 * steps, 0, 100);
    for (auto& in : g_installations) in->mixer->SetVolume(g_volume);
    return g_volume;
}

void ShutdownSound() {
    for (auto& in : g_installations) Close(*in, true);
    g_installations.clear();
}

}  // namespace host
