// SPDX-License-Identifier: MIT
// Where the MIDI interface's bytes go: a FluidSynth synthesiser playing into
// the mix, an ALSA sequencer port, a file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "machine/midi.h"
#include "machine/mixer.h"

namespace host {

// What the program sent, to a file: a name ending in .mid (any case) gets a
// Standard MIDI File (format 0, each message at the machine's time of it),
// any other name exactly the bytes the program sent; nullptr (with a
// message) when it cannot be created.
std::unique_ptr<machine::MidiSink> OpenMidiFile(const std::string& path, const machine::Machine& m);
bool IsStandardMidiFileName(const std::string& path);
// An ALSA sequencer port connected to CLIENT:PORT (numbers or the client's
// name), or to the port or client of that name; nullptr, with `why`, when
// there is no sequencer or no such port.
std::unique_ptr<machine::MidiSink> OpenAlsaMidi(const std::string& target, std::string& why);
// A General MIDI synthesiser rendered into the mix.  It loads its
// soundfont (`soundfont`, or the system's default one) at the first byte.
// When what the program sends is for an MT-32 (program changes without the
// bend range of a General MIDI set before them, or the MT-32's own system
// exclusive messages) it stands in for one: each program change picks the
// General MIDI neighbour of the MT-32 sound, the bend range is the MT-32's
// 12 semitones, and the MT-32's own system exclusive messages (its display)
// are dropped.  It plays every soundfont at one loudness, with the effects
// of a General MIDI module or, with `soundfontEffects`, the soundfont's own
// (see soundfont_level.h).
std::unique_ptr<machine::MidiSink> MakeSynthMidi(machine::Mixer& mixer, const std::string& soundfont,
                                                 bool soundfontEffects = false);
// The soundfont used when none is named.
std::string DefaultSoundfont();
// Whether `path` is a soundfont FluidSynth can load (its own test of the
// file); answers what is wrong with it, or nothing.  An empty path is the
// default soundfont, which is not checked here.
std::optional<std::string> CheckSoundfont(const std::string& path);
// The ALSA sequencer's ports that take MIDI, one a line with CLIENT:PORT
// and their names, into `out`; or answers why they cannot be listed.
std::optional<std::string> ListMidiPorts(std::string& out);

}  // namespace host
