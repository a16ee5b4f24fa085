// SPDX-License-Identifier: MIT
// A SoundFont 2 file cut down to some of its presets: what the web page's
// MIDI synthesiser loads is only what the game can play, a small part of a
// General MIDI soundfont.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfcut {

// A preset to keep, by its bank and program; `keys` not empty: only its
// zones that sound one of these keys (a drum kit of which a few drums are
// played).
struct Keep {
  int bank = 0;
  int program = 0;
  std::vector<int> keys;
};

// The SoundFont 2 file `sf2` with only the presets of `keep` (those it has),
// the instruments and samples they use and nothing else; its INFO chunk as
// it was.  Throws std::runtime_error, naming what is wrong, for a file that
// is not a well-formed SoundFont 2 file.
std::string Cut(const std::string& sf2, const std::vector<Keep>& keep);

// The presets (bank, program) a file has, in its order.
std::vector<Keep> Presets(const std::string& sf2);

}  // namespace sfcut
