// SPDX-License-Identifier: MIT
// The native program's session: its front ends (a window, the terminal or
// nothing), its sound outputs and its PNG files.
#pragma once

#include "host/run/options.h"
#include "host/run/session.h"

namespace host {

// The native program's session: a window, the terminal or nothing.
int RunSession(const Options& options, void (*entry)());
// The native program's parts.
const HostParts& NativeParts();

}  // namespace host
