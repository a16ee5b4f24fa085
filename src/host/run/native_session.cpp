// SPDX-License-Identifier: MIT
// The native program's session: the window, the terminal or nothing shows
// the run; the sound goes to SDL audio, WAV files, FluidSynth, ALSA or MIDI
// files; snapshots are PNG files.
#include "host/run/native_session.h"

#include <string>

#include "host/frontend/frontend.h"
#include "host/frontend/terminal.h"
#include "host/frontend/window.h"
#include "host/output/snapshot.h"
#include "host/output/sound_setup.h"
#include "host/run/session.h"

namespace host {

namespace {

std::unique_ptr<FrontEnd> ChooseFrontEnd(const Options& o, machine::Machine& m) {
    if (o.display == DisplayKind::None) return nullptr;
    if (o.display == DisplayKind::Terminal) return MakeTerminalFrontEnd(o, m);
    std::string noWindow = NoWindowReason();
    if (noWindow.empty()) {
        if (auto fe = MakeWindowFrontEnd(o, m)) return fe;
        noWindow = "the window cannot be opened";
    }
    // The terminal when standard output is one, else nothing.  Said on a
    // line of its own where a window was asked for or a display is named.
    auto fe = MakeTerminalFrontEnd(o, m);
    if (o.display == DisplayKind::Window || DisplayNamed())
        Message("no window: " + noWindow + "; " + (fe ? "playing in the terminal" : "nothing shows the picture"));
    return fe;
}

}  // namespace

const HostParts& NativeParts() {
    static const HostParts parts{&ChooseFrontEnd, &AttachSound, &PaceWhileUnheard, &PngOf};
    return parts;
}

int RunSession(const Options& options, void (*entry)()) { return RunSession(options, entry, NativeParts()); }

}  // namespace host
