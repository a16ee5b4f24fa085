// SPDX-License-Identifier: MIT
// The page's side of the web front end: every call into the page's script
// (web/page.js, web/library.js) and into the browser that the front end and
// its sinks make.  Only web_page.cpp, built with emscripten, defines them, so
// that the front end and its sinks are plain C++ that the native build
// compiles too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::web::page {

// The program's wait: the thread goes back to the browser's event loop and
// returns after `ms` milliseconds, or sooner when Wake() is called for an
// input event.
void Wait(int ms);
// Ends the current Wait() at once (from a task of the page's own).
void Wake();
// The browser's clock, in milliseconds.
double NowMs();
// Whether the program has the keyboard (not a field of the form).
bool TakesKeys();
// Whether the page is hidden (a tab in the background, a minimised window).
bool Hidden();
// Shows or takes away the page's sign that the game is paused.
void ShowPaused(bool paused);
// The page's fullscreen on or off (as its button and F11 do).
void ToggleFullscreen();

// A key pressed on the page, as the browser names it ("ArrowUp", "a") and
// its place on the keyboard ("KeyW").
struct Key {
    std::string key;
    std::string code;
    bool ctrl = false, alt = false, meta = false;
    bool repeat = false;  // the key is held and repeats
};
// Calls `handler` for every key pressed on the page (nullptr: no more); a
// handler answers whether the key is the program's (the page then does
// nothing else with it).
void OnKeyDown(bool (*handler)(const Key& key));

// The first gamepad connected, as the Gamepad API gives it.
struct Gamepad {
    int axes = 0;
    double axis[2] = {0, 0};
    int buttons = 0;
    bool button[17] = {};
};
// Answers false when no gamepad is connected.
bool FirstGamepad(Gamepad& pad);

// Puts `width` by `height` pixels (bytes R, G, B, A) on the canvas;
// `graphics` tells a picture mode from a text mode.
void Present(const uint32_t* rgba, int width, int height, bool graphics);
// Keeps the canvas as it is now as snapshot `name` of emulated tick `tick`.
void Snap(const std::string& name, uint64_t tick);
// The program's console bytes, to the page's panel.
void Console(const char* bytes, size_t size);

// Interleaved 16-bit stereo samples, to the page's AudioWorklet (dropped
// while the page has no sound).
void Audio(const int16_t* samples, size_t count);
// One whole MIDI message (a channel message, or a system exclusive message
// from F0 to F7), sent at `timeMs` milliseconds of emulated time, to the
// synthesiser or the Web MIDI output the page chose.  `standIn` is for the
// page's General MIDI synthesiser when the program plays an MT-32: the
// General MIDI program for an MT-32 program change (the channel then bends
// as an MT-32 does), kSkip for what only an MT-32 takes, kAsItIs otherwise.
constexpr int kAsItIs = -1, kSkip = -2;
void Midi(const uint8_t* bytes, size_t size, double timeMs, int standIn);

// The program's high-score table (the 49 bytes of SCORES.DAT) after a game's
// score went into it, for the page to store at once.
void KeepScores(const uint8_t* table, size_t size);

// The program has ended with exit code `code`.
void Ended(int code);

}  // namespace host::web::page
