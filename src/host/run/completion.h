// SPDX-License-Identifier: MIT
// The completion scripts of zubi for bash, zsh and fish, written by
// zubi --completion=SHELL from the table of the host options and the
// program's switches: option names, their values, file names after
// --midi=file: and --audio=wav:, soundfonts after --midi=synth:,
// directories for --game-dir, and the switches.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The script for `shell` (bash, zsh or fish; "" for any other).
std::string Completion(std::string_view shell);
std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace host
