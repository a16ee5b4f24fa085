// SPDX-License-Identifier: MIT
// The web page's sinks of the virtual PC's sound: the mixed sound to the
// page's AudioWorklet, the MIDI interface's messages to the page.
#pragma once

#include <memory>

#include "machine/machine.h"
#include "machine/midi.h"
#include "machine/mixer.h"

namespace host::web {

// The mixed sound of the chips, to the page's AudioWorklet; the page drops
// it while it has no sound (before the player's first gesture, or where
// the browser gives none).
std::unique_ptr<machine::AudioSink> OpenPageAudio();
// The MIDI interface's messages, whole and at the machine's time of each,
// to the synthesiser or the Web MIDI output that the page chose.
std::unique_ptr<machine::MidiSink> OpenPageMidi(const machine::Machine& m);

}  // namespace host::web
