// SPDX-License-Identifier: MIT
// SDL 2, loaded at its first call (see library.h): include this in place
// of <SDL.h>.
#pragma once

#include <SDL.h>

#include "host/libs/library.h"

// Sends the program's SDL calls through pointers taken from the library when it is first needed.
// Every name here becomes a slot of SdlTable, and the macros at the end replace the plain name
// with that slot, reached through Sdl(). Sdl() ends the run when the library cannot be loaded, so
// code that can do without SDL asks libs::Have first, as SdlAudio::Open does to go on without
// sound. SDL_GetWindowWMInfo has a table of its own in x11.h, filled from the same handle.
#define ZUBI_SDL_FUNCTIONS(F)             \
    F(SDL_CloseAudioDevice)               \
    F(SDL_CreateRGBSurfaceWithFormatFrom) \
    F(SDL_CreateRenderer)                 \
    F(SDL_CreateTexture)                  \
    F(SDL_CreateWindow)                   \
    F(SDL_DestroyRenderer)                \
    F(SDL_DestroyTexture)                 \
    F(SDL_DestroyWindow)                  \
    F(SDL_FreeSurface)                    \
    F(SDL_GL_GetProcAddress)              \
    F(SDL_GameControllerClose)            \
    F(SDL_GameControllerGetAxis)          \
    F(SDL_GameControllerGetButton)        \
    F(SDL_GameControllerGetJoystick)      \
    F(SDL_GameControllerOpen)             \
    F(SDL_GetCurrentVideoDriver)          \
    F(SDL_GetDisplayBounds)               \
    F(SDL_GetDisplayUsableBounds)         \
    F(SDL_GetError)                       \
    F(SDL_GetHint)                        \
    F(SDL_GetRendererInfo)                \
    F(SDL_GetRendererOutputSize)          \
    F(SDL_GetWindowDisplayIndex)          \
    F(SDL_GetWindowFlags)                 \
    F(SDL_GetWindowID)                    \
    F(SDL_GetWindowPosition)              \
    F(SDL_GetWindowSize)                  \
    F(SDL_InitSubSystem)                  \
    F(SDL_IsGameController)               \
    F(SDL_JoystickClose)                  \
    F(SDL_JoystickGetAxis)                \
    F(SDL_JoystickGetButton)              \
    F(SDL_JoystickGetHat)                 \
    F(SDL_JoystickInstanceID)             \
    F(SDL_JoystickNumAxes)                \
    F(SDL_JoystickNumButtons)             \
    F(SDL_JoystickNumHats)                \
    F(SDL_JoystickOpen)                   \
    F(SDL_LogSetOutputFunction)           \
    F(SDL_NumJoysticks)                   \
    F(SDL_OpenAudioDevice)                \
    F(SDL_PauseAudioDevice)               \
    F(SDL_PollEvent)                      \
    F(SDL_QuitSubSystem)                  \
    F(SDL_RenderClear)                    \
    F(SDL_RenderCopy)                     \
    F(SDL_RenderFillRect)                 \
    F(SDL_RenderPresent)                  \
    F(SDL_SetHint)                        \
    F(SDL_SetRenderDrawBlendMode)         \
    F(SDL_SetRenderDrawColor)             \
    F(SDL_SetWindowFullscreen)            \
    F(SDL_SetWindowIcon)                  \
    F(SDL_SetWindowPosition)              \
    F(SDL_SetWindowSize)                  \
    F(SDL_SetWindowTitle)                 \
    F(SDL_ShowCursor)                     \
    F(SDL_UpdateTexture)                  \
    F(SDL_WaitEventTimeout)               \
    F(SDL_strcasecmp)                     \
    F(SDL_strcmp)                         \
    F(SDL_strncmp)                        \
    F(SDL_strstr)

namespace host::libs {
// Comes after SDL.h, whose declarations give the slots their types, and before the macros, which
// would otherwise rewrite the names inside the table. FillSdl goes on past a missing function and
// answers false at the end; Have then keeps the library marked as not loaded, so no call reaches
// an empty slot.
ZUBI_LIB_TABLE(SdlTable, ZUBI_SDL_FUNCTIONS, FillSdl, Sdl, Lib::Sdl)
}  // namespace host::libs

// Naming the function is enough to load SDL, even for cleaning up. SdlAudio::Close therefore calls
// this only for a device it opened: without that test, a run with no SDL would end here in Need.
// It also wakes the sleeping callback first, since closing waits for a callback that is still
// running.
#define SDL_CloseAudioDevice (::host::libs::Sdl().SDL_CloseAudioDevice)
// The surface uses the caller's pixels without copying them, so they must outlive it, and
// SDL_FreeSurface leaves them alone.
#define SDL_CreateRGBSurfaceWithFormatFrom (::host::libs::Sdl().SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateRenderer (::host::libs::Sdl().SDL_CreateRenderer)
#define SDL_CreateTexture (::host::libs::Sdl().SDL_CreateTexture)
#define SDL_CreateWindow (::host::libs::Sdl().SDL_CreateWindow)
// Frees the renderer's textures as well, so a texture destroyed on its own has to go before it.
#define SDL_DestroyRenderer (::host::libs::Sdl().SDL_DestroyRenderer)
#define SDL_DestroyTexture (::host::libs::Sdl().SDL_DestroyTexture)
#define SDL_DestroyWindow (::host::libs::Sdl().SDL_DestroyWindow)
#define SDL_FreeSurface (::host::libs::Sdl().SDL_FreeSurface)
#define SDL_GL_GetProcAddress (::host::libs::Sdl().SDL_GL_GetProcAddress)
#define SDL_GameControllerClose (::host::libs::Sdl().SDL_GameControllerClose)
#define SDL_GameControllerGetAxis (::host::libs::Sdl().SDL_GameControllerGetAxis)
#define SDL_GameControllerGetButton (::host::libs::Sdl().SDL_GameControllerGetButton)
// The joystick still belongs to the controller and is not closed separately.
#define SDL_GameControllerGetJoystick (::host::libs::Sdl().SDL_GameControllerGetJoystick)
#define SDL_GameControllerOpen (::host::libs::Sdl().SDL_GameControllerOpen)
#define SDL_GetCurrentVideoDriver (::host::libs::Sdl().SDL_GetCurrentVideoDriver)
#define SDL_GetDisplayBounds (::host::libs::Sdl().SDL_GetDisplayBounds)
#define SDL_GetDisplayUsableBounds (::host::libs::Sdl().SDL_GetDisplayUsableBounds)
// The text is SDL's own and a later error replaces it, so it is used or copied at once.
#define SDL_GetError (::host::libs::Sdl().SDL_GetError)
#define SDL_GetHint (::host::libs::Sdl().SDL_GetHint)
#define SDL_GetRendererInfo (::host::libs::Sdl().SDL_GetRendererInfo)
// Counts pixels, where SDL_GetWindowSize may count larger units on a high-density display.
#define SDL_GetRendererOutputSize (::host::libs::Sdl().SDL_GetRendererOutputSize)
#define SDL_GetWindowDisplayIndex (::host::libs::Sdl().SDL_GetWindowDisplayIndex)
#define SDL_GetWindowFlags (::host::libs::Sdl().SDL_GetWindowFlags)
#define SDL_GetWindowID (::host::libs::Sdl().SDL_GetWindowID)
#define SDL_GetWindowPosition (::host::libs::Sdl().SDL_GetWindowPosition)
#define SDL_GetWindowSize (::host::libs::Sdl().SDL_GetWindowSize)
#define SDL_InitSubSystem (::host::libs::Sdl().SDL_InitSubSystem)
#define SDL_IsGameController (::host::libs::Sdl().SDL_IsGameController)
#define SDL_JoystickClose (::host::libs::Sdl().SDL_JoystickClose)
#define SDL_JoystickGetAxis (::host::libs::Sdl().SDL_JoystickGetAxis)
#define SDL_JoystickGetButton (::host::libs::Sdl().SDL_JoystickGetButton)
// Events after the opening name a stick by this number, not by the index it was opened with.
#define SDL_JoystickInstanceID (::host::libs::Sdl().SDL_JoystickInstanceID)
#define SDL_JoystickNumAxes (::host::libs::Sdl().SDL_JoystickNumAxes)
#define SDL_JoystickNumButtons (::host::libs::Sdl().SDL_JoystickNumButtons)
#define SDL_JoystickOpen (::host::libs::Sdl().SDL_JoystickOpen)
#define SDL_LogSetOutputFunction (::host::libs::Sdl().SDL_LogSetOutputFunction)
#define SDL_NumJoysticks (::host::libs::Sdl().SDL_NumJoysticks)
// The device starts paused, so SdlAudio::Open follows with SDL_PauseAudioDevice(device_, 0). Its
// 256 frames of two 16-bit samples reach the callback as 256 * 4 = 1024 bytes.
#define SDL_OpenAudioDevice (::host::libs::Sdl().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::host::libs::Sdl().SDL_PauseAudioDevice)
#define SDL_PollEvent (::host::libs::Sdl().SDL_PollEvent)
// SDL counts the starts of a subsystem, so each successful SDL_InitSubSystem is matched by one of
// these; SdlAudio keeps initialised_ for that.
#define SDL_QuitSubSystem (::host::libs::Sdl().SDL_QuitSubSystem)
#define SDL_RenderClear (::host::libs::Sdl().SDL_RenderClear)
#define SDL_RenderCopy (::host::libs::Sdl().SDL_RenderCopy)
// What was drawn is not kept for certain afterwards, so the next frame is drawn whole.
#define SDL_RenderPresent (::host::libs::Sdl().SDL_RenderPresent)
#define SDL_SetHint (::host::libs::Sdl().SDL_SetHint)
#define SDL_SetRenderDrawColor (::host::libs::Sdl().SDL_SetRenderDrawColor)
#define SDL_SetWindowFullscreen (::host::libs::Sdl().SDL_SetWindowFullscreen)
#define SDL_SetWindowIcon (::host::libs::Sdl().SDL_SetWindowIcon)
#define SDL_SetWindowPosition (::host::libs::Sdl().SDL_SetWindowPosition)
#define SDL_SetWindowSize (::host::libs::Sdl().SDL_SetWindowSize)
#define SDL_SetWindowTitle (::host::libs::Sdl().SDL_SetWindowTitle)
#define SDL_ShowCursor (::host::libs::Sdl().SDL_ShowCursor)
// The pitch is in bytes, not pixels: a row of 640 pixels of 32 bits is 2560.
#define SDL_UpdateTexture (::host::libs::Sdl().SDL_UpdateTexture)
#define SDL_WaitEventTimeout (::host::libs::Sdl().SDL_WaitEventTimeout)
// The string functions are slots like the rest: even a comparison loads SDL.
#define SDL_strcasecmp (::host::libs::Sdl().SDL_strcasecmp)
#define SDL_strcmp (::host::libs::Sdl().SDL_strcmp)
#define SDL_strncmp (::host::libs::Sdl().SDL_strncmp)
#define SDL_strstr (::host::libs::Sdl().SDL_strstr)
// Answers a set of direction bits: up (1) and right (2) together give 3.
#define SDL_JoystickGetHat (::host::libs::Sdl().SDL_JoystickGetHat)
#define SDL_JoystickNumHats (::host::libs::Sdl().SDL_JoystickNumHats)
#define SDL_RenderFillRect (::host::libs::Sdl().SDL_RenderFillRect)
// The alpha given to SDL_SetRenderDrawColor shows in a filled rectangle only with blending set
// here.
#define SDL_SetRenderDrawBlendMode (::host::libs::Sdl().SDL_SetRenderDrawBlendMode)
