// SPDX-License-Identifier: MIT
// The program's entry: start-up, the title loop, shut-down.
#pragma once

#include "support/datafile.h"

namespace shell {

extern support::DataBlock MapBlock;
extern support::DataBlock MapTilesBlock;
extern support::DataBlock SpritesBlock;

// Puts every global of the shell unit back to its start value.
void ResetShell();

// The program's main body, run by the run-time after its own initialisation.
void Main();
void LoadAll();
void ReleaseAll();
void WriteBanner();

}  // namespace shell
