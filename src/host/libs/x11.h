// SPDX-License-Identifier: MIT
// What the window takes of the X server through Xlib, and SDL's window
// manager information, loaded at the first call (see library.h): include
// this in place of <SDL_syswm.h>, after every name that its X11 headers'
// macros (None, Bool, Status ...) would clash with.
#pragma once

#include <SDL_syswm.h>

#include "host/libs/library.h"

// SDL's window manager information, from SDL.
#define ZUBI_SDL_WM_FUNCTIONS(F) F(SDL_GetWindowWMInfo)

#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZUBI_X11)
#if defined(ZUBI_X11_IO_EXIT)
#define ZUBI_X11_IO_EXIT_FUNCTIONS(F) F(XSetIOErrorExitHandler)
#else
#define ZUBI_X11_IO_EXIT_FUNCTIONS(F)
#endif
#define ZUBI_X11_FUNCTIONS(F) \
    F(XFlush)                 \
    F(XGetSelectionOwner)     \
    F(XInternAtom)            \
    F(XMoveResizeWindow)      \
    F(XRaiseWindow)           \
    F(XSetErrorHandler)       \
    F(XSetIOErrorHandler)     \
    F(XSync)                  \
    ZUBI_X11_IO_EXIT_FUNCTIONS(F)
#else
#define ZUBI_X11_FUNCTIONS(F)
#endif

namespace host::libs {
ZUBI_LIB_TABLE(SdlWmTable, ZUBI_SDL_WM_FUNCTIONS, FillSdlWm, SdlWm, Lib::Sdl)
ZUBI_LIB_TABLE(X11Table, ZUBI_X11_FUNCTIONS, FillX11, X11, Lib::X11)
}  // namespace host::libs

#define SDL_GetWindowWMInfo (::host::libs::SdlWm().SDL_GetWindowWMInfo)
#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZUBI_X11)
#define XFlush (::host::libs::X11().XFlush)
#define XGetSelectionOwner (::host::libs::X11().XGetSelectionOwner)
#define XInternAtom (::host::libs::X11().XInternAtom)
#define XMoveResizeWindow (::host::libs::X11().XMoveResizeWindow)
#define XRaiseWindow (::host::libs::X11().XRaiseWindow)
#define XSetErrorHandler (::host::libs::X11().XSetErrorHandler)
#define XSetIOErrorHandler (::host::libs::X11().XSetIOErrorHandler)
#define XSync (::host::libs::X11().XSync)
#if defined(ZUBI_X11_IO_EXIT)
#define XSetIOErrorExitHandler (::host::libs::X11().XSetIOErrorExitHandler)
#endif
#endif
