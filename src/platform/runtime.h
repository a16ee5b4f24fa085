// SPDX-License-Identifier: MIT
// How the host starts the program on the machine: the run-time's own
// initialisation, the program's main body, and the orderly end.
#pragma once

namespace platform {

// Resets the run-time state (exit chain, heap) for a new run.
void ResetRuntime();
// Runs the program's main body and ends with Halt(0) when it returns.
// Must be called on the machine's current program (see machine::RunProgram).
[[noreturn]] void Run(void (*main)());

}  // namespace platform
