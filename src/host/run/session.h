// SPDX-License-Identifier: MIT
// One run of the program on a virtual PC built from the host options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/frontend/frontend.h"
#include "host/run/options.h"
#include "machine/pc.h"

namespace host {

// What a build of the host brings to a session: the native program its
// window, terminal and outputs, the web page itself and its sinks.
struct HostParts {
    // The front end the options ask for; nullptr when nothing shows the run.
    std::unique_ptr<FrontEnd> (*frontEnd)(const Options& options, machine::Machine& m);
    // Attaches the sound outputs the options ask for (as AttachSound).
    bool (*attachSound)(machine::Pc& pc, const Options& options);
    // Paces a run that nothing shows (as PaceWhileUnheard); nullptr: never.
    void (*paceWhileUnheard)(machine::Pc& pc, const Options& options, uint64_t slotNs, uint64_t heardSlotNs);
    // The picture as a PNG file's bytes (as PngOf); nullptr: no PNG files.
    std::string (*png)(machine::Machine& m);
};

// Builds the machine, its devices and front end from the options, runs the
// program to its end and answers its exit code: the script, the snapshots,
// --max-ticks, the stop of an idle run, the trace, the console and the exit
// codes, for every build of the host.  `entry` is the program's main body.
int RunSession(const Options& options, void (*entry)(), const HostParts& parts);

// The PC the options describe: machine type, clock and sound cards.
machine::PcConfig PcConfigOf(const Options& options);
// Writes "zubi: " and `text` to standard error on a line of its own: after
// a line end when the program's console line is still open on the same
// terminal or file ("Press any key to continue").
void Message(const std::string& text);

}  // namespace host
