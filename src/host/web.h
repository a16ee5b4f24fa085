// SPDX-License-Identifier: MIT
// The web page's front end: the program and its virtual PC compiled to
// WebAssembly, the picture on a canvas, keys and gamepads from the page,
// the sound through an AudioWorklet, the console texts in a panel.  The
// page's script (web/page.js) holds the other end of every call here.
#pragma once

#include <memory>

#include "host/options.h"
#include "machine/machine.h"
#include "machine/midi.h"
#include "machine/mixer.h"

namespace host::web {

// The mixed sound of the chips, to the page's AudioWorklet; nullptr when
// the page has no audio (no start gesture, or the browser refused it).
std::unique_ptr<machine::AudioSink> OpenPageAudio();
// The MIDI interface's bytes, to the synthesiser or the Web MIDI output
// that the page chose.
std::unique_ptr<machine::MidiSink> OpenPageMidi();

// Runs the program's main body `entry` on a PC built from the options and
// answers its exit code.
int Run(const Options& o, void (*entry)());

}  // namespace host::web
