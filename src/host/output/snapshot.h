// SPDX-License-Identifier: MIT
// The picture as displayed, as a PNG file.
#pragma once

#include <string>

#include "machine/machine.h"

namespace host {

// The picture as displayed, as the bytes of a PNG file (empty when there
// is no picture).
std::string PngOf(machine::Machine& m);
// Saves the picture as displayed to a PNG file.
bool SavePng(machine::Machine& m, const std::string& path);

}  // namespace host
