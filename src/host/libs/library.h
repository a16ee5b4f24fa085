// SPDX-License-Identifier: MIT
// The system libraries that only some runs need (SDL, Xlib, FluidSynth,
// ALSA) are loaded when they are first called, not at the start: a run with
// no window, no loudspeaker and no MIDI output loads none of them.  Each has
// a header here that includes the library's own and makes its functions
// calls through a table, filled from the library at the first call: a source
// file includes that header in place of the library's and calls the library
// as ever.  A function it calls that its header's list does not name is an
// undefined reference when the program is linked: add it to the list.
#pragma once

#include <string>

namespace host::libs {

enum class Lib { Sdl, X11, FluidSynth, Alsa };

// Whether the library is there, loading it when it is not loaded yet, and
// why it is not.
bool Have(Lib lib);
std::string WhyNot(Lib lib);
// Whether it has been loaded in this run.
bool Loaded(Lib lib);
// Loads it for a call: a run that calls a library that cannot be loaded
// ends there with one line saying why, as the missing library would have
// kept it from starting.
void Need(Lib lib);

// The address of the function `name` of the library `handle`, or nullptr.
void* Symbol(void* handle, const char* name);
template <typename T>
void Take(void* handle, const char* name, T& slot, bool& ok) {
    slot = reinterpret_cast<T>(Symbol(handle, name));
    ok = ok && slot != nullptr;
}

}  // namespace host::libs

// The table `Table` of the functions of LIST, `Table##Of()` the one table,
// and `fill`, which fills it from the library's handle (answers false when
// a function is missing).  `get` is the table for a call.
#define ZUBI_LIB_SLOT(f) decltype(&::f) f;
#define ZUBI_LIB_TAKE(f) ::host::libs::Take(handle, #f, table.f, ok);
#define ZUBI_LIB_TABLE(Table, LIST, fill, get, lib) \
    struct Table {                                  \
        LIST(ZUBI_LIB_SLOT)                         \
    };                                              \
    inline Table& Table##Of() {                     \
        static Table t{};                           \
        return t;                                   \
    }                                               \
    inline bool fill(void* handle) {                \
        Table& table = Table##Of();                 \
        bool ok = true;                             \
        LIST(ZUBI_LIB_TAKE)                         \
        return ok;                                  \
    }                                               \
    inline const Table& get() {                     \
        ::host::libs::Need(lib);                    \
        return Table##Of();                         \
    }
