// SPDX-License-Identifier: MIT
// The web page's host: the program and its virtual PC compiled to
// WebAssembly, the picture on a canvas, keys and gamepads from the page,
// the sound through an AudioWorklet, the console texts in a panel.  The page
// runs the session as the native program does (session.h); the page is its
// front end, with the page's sound and MIDI as its sinks (web_sound.h).
// Every call into the page goes through web_page.h.
#pragma once

#include <memory>

#include "host/frontend/frontend.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "machine/machine.h"

namespace host::web {

// The page as a front end: the picture to the canvas, keys and the gamepad
// from the page, console texts to the page's panel, snapshots kept by the
// page, and the waits of the program's single thread given back to the
// browser.
std::unique_ptr<FrontEnd> MakePageFrontEnd(const Options& options, machine::Machine& m);

// What the page brings to a session: its front end and its sinks.
const HostParts& PageParts();

}  // namespace host::web
