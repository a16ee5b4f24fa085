// SPDX-License-Identifier: MIT
// The sound outputs that the options ask for, attached to the PC, and the
// host's volume of the sound.
#pragma once

#include <cstdint>

#include "host/run/options.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace host {

// Attaches the sound outputs the options ask for to the PC (the audio
// output of the mixer, the MIDI interface's output); the PC closes them
// when it goes.  Answers whether they play as it happens (an audio device
// or a MIDI port), so that emulated time must follow the host's closely.
bool AttachSound(machine::Pc& pc, const Options& options);
// For a run that shows nothing: paces the machine's time in slots of
// `slotNs` (Machine::PaceInSlots) while none of its sound is played as it
// happens: for good when nothing plays it live, never while a MIDI port
// does, and while the audio device sleeps in silence when only it does;
// while it plays, in slots of `heardSlotNs` (0: the host's time itself).
void PaceWhileUnheard(machine::Pc& pc, const Options& options, uint64_t slotNs, uint64_t heardSlotNs);
// Moves the host's volume of the sound (0 to 100; AttachSound starts it at
// the options' --volume) by `steps` tenths, within 0 to 100, and answers the
// new volume.
int ChangeVolume(machine::Machine& m, int steps);

}  // namespace host
