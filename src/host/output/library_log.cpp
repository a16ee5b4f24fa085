// SPDX-License-Identifier: MIT
#include "host/output/library_log.h"

#include <cstdarg>
#include <cstdio>

#include "host/libs/alsa.h"
#include "host/libs/fluidsynth.h"
#include "host/libs/sdl.h"

namespace host {

namespace {

// Read each time a message arrives, so SetVerbose also takes effect for handlers already
// installed.
bool g_verbose = false;

void FluidMessage(int, const char* message, void*) { LibraryMessage("fluidsynth", message); }

void AlsaMessage(const char* file, int line, const char* function, int, const char* format, ...) {
    // LibraryMessage tests this too; leaving here spares the formatting of a message nobody will
    // see.
    if (!g_verbose) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, still with its terminating zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char where[256];
    std::snprintf(where, sizeof where, "%s:%d (%s) ", file, line, function);
    LibraryMessage("alsa", std::string(where) + text);
}

void SdlMessage(void*, int, SDL_LogPriority, const char* message) { LibraryMessage("sdl", message); }

// Never cleared once set; until then LibraryLoaded leaves a library's own output alone.
bool g_routed = false;

void Route(libs::Lib lib) {
    switch (lib) {
        case libs::Lib::FluidSynth:
            // FluidSynth keeps a handler for each level, so a level left out would keep its
            // default one.
            for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
                fluid_set_log_function(level, &FluidMessage, nullptr);
            break;
        case libs::Lib::Alsa: snd_lib_error_set_handler(&AlsaMessage); break;
        case libs::Lib::Sdl: SDL_LogSetOutputFunction(&SdlMessage, nullptr); break;
        case libs::Lib::X11: break;
    }
}

}  // namespace

void RouteLibraryMessages() {
    // Libraries loaded later are routed by LibraryLoaded; the loop takes only those already
    // loaded, as Route calls into the library itself.
    g_routed = true;
    for (libs::Lib lib : {libs::Lib::Sdl, libs::Lib::X11, libs::Lib::FluidSynth, libs::Lib::Alsa})
        if (libs::Loaded(lib)) Route(lib);
}

void LibraryLoaded(libs::Lib lib) {
    if (g_routed) Route(lib);
}

void SetVerbose(bool verbose) { g_verbose = verbose; }

void LibraryMessage(const char* library, const std::string& text) {
    if (!g_verbose) return;
    // Line ends are stripped from the copy because the format adds its own: "x\r\n" prints as "x"
    // and one newline.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "zubi: %s: %s\n", library, line.c_str());
}

}  // namespace host
