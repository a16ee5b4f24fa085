// SPDX-License-Identifier: MIT
// The program's entry: start-up, the title loop, shut-down.
#pragma once

namespace shell {

// Hands the units below the shell the functions of the units above them
// that they call: the command keys' (input) and the play loop's (game).
// Main does it first.
void ConnectUnits();

// Puts every global of the shell unit back to its start value.
void ResetShell();

// The program's main body, run by the run-time after its own initialisation.
void Main();
void LoadAll();
void ReleaseAll();
void WriteBanner();

}  // namespace shell
