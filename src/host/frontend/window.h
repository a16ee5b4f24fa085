// SPDX-License-Identifier: MIT
// The window front end (SDL2): the picture in a window scaled to fit, keys
// and the joystick from SDL.
#pragma once

#include <memory>
#include <string>

#include "host/frontend/frontend.h"
#include "host/run/options.h"
#include "machine/machine.h"

namespace host {

// The window front end (SDL2); nullptr when no window can be opened.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const Options& options, machine::Machine& m);
// Whether a graphical display is there for the window.
bool WindowAvailable();
// Why no window can be seen here ("cannot open display :1"); empty when one
// can.  SDL's offscreen and dummy video drivers show nothing: no window.
const std::string& NoWindowReason();
// Whether DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayNamed();

}  // namespace host
