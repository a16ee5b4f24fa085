// SPDX-License-Identifier: MIT
// The instrument patches as named values: PAT_ADLB.DAT and the three MIDI tables.
//
//   [adlib]                 the one OPL2 instrument of tone channels 0, 1 and 2
//   modulator.multiple = 1  (and tremolo, vibrato, sustain, ksr, ksl, level, attack,
//   carrier.level = 0        decay, sustainlevel, release, wave, for either operator)
//   feedback = 4
//   connection = fm         (fm or additive)
//   [gm] / [mt32] / [custom] a MIDI program table
//   instrument0 = 80        the program of the theme's instrument 0
//   eat = 38                byte 9: channel 4, the eating sound
//   siren = 79              byte 10: channel 5, siren, bonus sweep and death melody
//   extralife = 80          byte 11: channel 6, the extra-life call
#pragma once

#include <map>
#include <string>

#include "datagen/common.h"

namespace datagen {

struct MidiTable {
  std::string section;          // "gm", "mt32", "custom"
  std::map<int, int> programs;  // patch byte -> program
};

struct Patches {
  std::string sourceName;
  Bytes adlib;                            // 11 bytes
  std::map<std::string, MidiTable> midi;  // by section
};

Patches ParsePatches(const Source& source);

// A MIDI patch file: bytes 0 to the highest instrument, then bytes 9, 10, 11.
Bytes EncodeMidiTable(const MidiTable& table);

// Fails when a theme instrument has no program in one of the MIDI tables.
void CheckInstrument(const Patches& patches, int instrument, const std::string& trackName);

constexpr int kEatPatchByte = 9;
constexpr int kSirenPatchByte = 10;
constexpr int kExtraLifePatchByte = 11;

}  // namespace datagen
