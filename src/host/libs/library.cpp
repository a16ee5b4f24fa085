// SPDX-License-Identifier: MIT
#include "host/libs/library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "host/libs/alsa.h"
#include "host/libs/fluidsynth.h"
#include "host/libs/sdl.h"
#include "host/libs/x11.h"
#include "host/output/library_log.h"

namespace host::libs {

namespace {

// Opens each library at most once and remembers how that went. A table call goes through Need to
// Have, which opens the library, has `fill` look up its functions and sets `ok`; later calls find
// `ok` set and go straight on. A failure stays in `error`, from which WhyNot makes its message.
struct Library {
    const char* name;    // as a message names it
    const char* soname;  // as the program was linked against it
    bool (*fill)(void* handle);
    bool tried = false, ok = false;
    std::string error;
};

bool FillSdlTables(void* handle) { return FillSdl(handle) && FillSdlWm(handle); }

// In the order of enum Lib, whose values index it: Lib::FluidSynth is 2, the third row.
Library g_libraries[] = {
    {"SDL", ZUBI_SONAME_SDL, &FillSdlTables, false, false, {}},
    {"Xlib", ZUBI_SONAME_X11, &FillX11, false, false, {}},
    {"FluidSynth", ZUBI_SONAME_FLUIDSYNTH, &FillFluidSynth, false, false, {}},
    {"ALSA", ZUBI_SONAME_ALSA, &FillAlsa, false, false, {}},
};

Library& Of(Lib lib) { return g_libraries[static_cast<int>(lib)]; }

}  // namespace

void* Symbol(void* handle, const char* name) { return ::dlsym(handle, name); }

bool Have(Lib lib) {
    Library& l = Of(lib);
    if (l.tried) return l.ok;
    // Set before the attempt, so that a failure too is final and dlopen is not tried again.
    l.tried = true;
    // Kept for the rest of the run: its functions are called until the end.
    void* handle = ::dlopen(l.soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once: dlerror clears its message as it hands it out.
        const char* why = ::dlerror();
        l.error = why ? why : "cannot be loaded";
        return false;
    }
    if (!l.fill(handle)) {
        l.error = std::string(l.soname) + " lacks functions this program calls";
        return false;
    }
    l.ok = true;
    LibraryLoaded(lib);
    return true;
}

std::string WhyNot(Lib lib) {
    Library& l = Of(lib);
    // Have runs first, and fills `error` if nobody had asked yet.
    return Have(lib) ? std::string() : std::string(l.name) + ": " + l.error;
}

bool Loaded(Lib lib) { return Of(lib).ok; }

void Need(Lib lib) {
    if (Of(lib).ok || Have(lib)) return;
    std::fprintf(stderr, "zubi: cannot load %s\n", WhyNot(lib).c_str());
    std::exit(1);
}

}  // namespace host::libs
