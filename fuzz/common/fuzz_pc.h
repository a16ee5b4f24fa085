// SPDX-License-Identifier: MIT
// What every fuzz target shares: a scratch directory holding the game's
// data files, and a virtual PC with the virtual clock and no front end on
// which one program body runs to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace fuzz {

// Makes a scratch directory the current directory and copies the game's
// data files into it (once per process).
void EnterScratchDir();
// Writes `bytes` as the file `name` of the scratch directory.
void WriteFile(const char* name, const uint8_t* data, size_t size);
// Puts the game's own copy of `name` back.
void RestoreFile(const char* name);
// The game's own copy of a data file.
std::string GameFile(const char* name);

struct RunSetup {
    machine::MachineType type = machine::MachineType::Vga;
    std::string commandTail;
    bool adlib = true, tandy = true, cms = true, mpu401 = true;
    // Keys typed at every tick while the program runs, in turn, so that
    // no wait for a key lasts for ever.
    std::vector<machine::KeyCode> keys;
};

// Runs `body` as the program's main body on a fresh virtual PC and answers
// its exit code.  Console output is dropped.
int RunProgram(const RunSetup& setup, const std::function<void()>& body);

// Aborts unless the exit code is an orderly end (0) or one of the fatal
// stops the program names: 2, 3, 4, 5 (DOS errors), 100 (short read),
// 203 (heap overflow).
void ExpectNamedExit(int code);

// Aborts with a message: a finding of the fuzzer that is no crash.
[[noreturn]] void Fail(const char* what);

machine::KeyCode Key(std::string_view name);

}  // namespace fuzz
