// SPDX-License-Identifier: MIT
// The preview: PNG pictures of the maze and screens, every tile of both sheets in both
// pre-shifted forms, the font, and every screen text.
#pragma once

#include <string>

namespace datagen {

struct GameData;

// Writes the PNGs into DIR (which must exist); answers the files written.
std::string WritePreviews(const GameData& data, const std::string& dir);

}  // namespace datagen
