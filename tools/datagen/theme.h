// SPDX-License-Identifier: MIT
// The theme: a small score compiled to the event bytes of THEME.DAT.
//
//   tempo T                          a row lasts 900 div T + 1 steps of 1/120 second
//   track NAME channel C instrument I
//     v15 C5/2 E5/2 G5/1 r/1 ... end
// In a track: NOTE/ROWS (C4 is MIDI note 60; sharps '#', flats 'b'; ROWS 0 starts the
// next event in the same row), r/ROWS a rest, vN the volume 0 to 15, '|' a bar line
// (ignored), and "end", the end event every track must have. The channel is the one
// played (0, 1 or 2: the tone devices' channels, and the MIDI channel); the instrument
// indexes the MIDI patch files and gives the priority on the speaker (lowest wins).
#pragma once

#include <string>
#include <vector>

#include "datagen/common.h"

namespace datagen {

struct ThemeTrack {
  std::string name;
  std::size_t line = 0;  // of the track's header
  int channel = 0;       // played channel
  int instrument = 0;
  int rows = 0;  // length in rows up to the end event
  Bytes events;
  std::vector<int> notes;  // every note, for the range check
};

struct Theme {
  std::string sourceName;
  int tempo = 0;
  std::vector<ThemeTrack> tracks;
};

constexpr int kLowestToneNote = 45;    // A2, 110 Hz: lower notes overflow the Tandy chip's divider
constexpr int kHighestToneNote = 108;  // C8: the AdLib's highest block ends below note 115

Theme ParseTheme(const Source& source);
void CheckTheme(const Theme& theme);
Bytes EncodeTheme(const Theme& theme);

// Seconds the theme plays: the longest track's rows, each 900 div T + 1 steps.
double ThemeSeconds(const Theme& theme);

}  // namespace datagen
