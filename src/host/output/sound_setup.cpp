// SPDX-License-Identifier: MIT
// Where the virtual PC's sound goes: the chosen audio output for the mixer
// and the chosen output of the MIDI interface.
#include "host/output/sound_setup.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "host/frontend/window.h"
#include "host/libs/library.h"
#include "host/output/audio_out.h"
#include "host/output/midi_out.h"
#include "host/run/session.h"
#include "machine/mixer.h"

namespace host {

namespace {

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

// Whether the MIDI interface plays into an ALSA port (not the synthesiser
// that stands in when the port cannot be opened).
bool g_midiPort = false;

std::unique_ptr<machine::MidiSink> OpenMidi(const Options& o, machine::Mixer& mixer) {
    switch (o.midi) {
        case MidiKind::Synth: return MakeSynthMidi(mixer, o.midiTarget, o.midiEffects);
        case MidiKind::Alsa: {
            std::string why;
            if (auto port = OpenAlsaMidi(o.midiTarget, why)) {
                g_midiPort = true;
                return port;
            }
            Message("MIDI port " + o.midiTarget + " cannot be opened (" + why + "): the synthesiser plays the MIDI");
            return MakeSynthMidi(mixer, "", false);
        }
        case MidiKind::File: return OpenMidiFile(o.midiTarget, mixer.machine());
        case MidiKind::None: break;
    }
    return nullptr;
}

// Told when the audio device falls asleep in silence (true) and wakes.
std::function<void(bool)> g_onQuiet;

}  // namespace

bool AttachSound(machine::Pc& pc, const Options& o) {
    pc.mixer().SetVolume(o.volume);
    bool live = false;
    g_onQuiet = nullptr;
    g_midiPort = false;
    if (AudioWanted(o, pc.machine())) {
        // SDL may play through ALSA, whose messages are taken over first.
        libs::Have(libs::Lib::Alsa);
        pc.AttachAudio(OpenSdlAudio([](bool quiet) {
            if (g_onQuiet) g_onQuiet(quiet);
        }));
        live = pc.audio() != nullptr;
    } else if (o.audio == AudioKind::Wav) {
        pc.AttachAudio(OpenWavFile(o.wavPath));
    }
    // A MIDI file is written even when no interface is installed: it then
    // holds nothing, which is what the program sent.
    if (pc.mpu401() || o.midi == MidiKind::File) pc.AttachMidi(OpenMidi(o, pc.mixer()));
    if (pc.mpu401()) live = live || (g_midiPort && pc.midi());
    return live;
}

void PaceWhileUnheard(machine::Pc& pc, const Options& o, uint64_t slotNs, uint64_t heardSlotNs) {
    machine::Machine& m = pc.machine();
    if (pc.mpu401() && g_midiPort && pc.midi()) {
        m.PaceInSlots(heardSlotNs);  // a MIDI port plays as it comes
        return;
    }
    if (pc.audio() && o.audio != AudioKind::Wav) {
        // Only the audio device plays as it comes: paced while it sleeps.
        m.PaceInSlots(heardSlotNs);
        g_onQuiet = [&m, slotNs, heardSlotNs](bool quiet) { m.PaceInSlots(quiet ? slotNs : heardSlotNs); };
        return;
    }
    m.PaceInSlots(slotNs);
}

int ChangeVolume(machine::Machine& m, int steps) {
    if (!m.mixer) return 0;
    m.mixer->SetVolume(std::clamp(m.mixer->Volume() + 10 * steps, 0, 100));
    return m.mixer->Volume();
}

}  // namespace host
