// SPDX-License-Identifier: MIT
// The messages that the sound and display libraries write of their own
// accord (FluidSynth, ALSA, SDL) go through the program's logger: shown on
// standard error only with --verbose, each as one line naming its library.
#pragma once

#include <string>

#include "host/libs/library.h"

namespace host {

// Takes over the libraries' message outputs: of those loaded, and of each
// as it is loaded (LibraryLoaded, before its first call).
void RouteLibraryMessages();
void LibraryLoaded(libs::Lib lib);
void SetVerbose(bool verbose);
// One message of `library`; shown only when verbose.
void LibraryMessage(const char* library, const std::string& text);

}  // namespace host
