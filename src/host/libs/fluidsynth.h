// SPDX-License-Identifier: MIT
// FluidSynth, loaded at its first call (see library.h): include this in
// place of <fluidsynth.h>.
#pragma once

#include <fluidsynth.h>

#include "host/libs/library.h"

// Sends the program's FluidSynth calls through a table of pointers that is filled when the first
// of them is made. Each name in the list becomes a typed slot and a lookup by that same name, and
// the macros below turn an ordinary call into one through FluidSynth(). One name the library lacks
// makes FillFluidSynth answer false, and then none of its functions can be used, so an entry here
// demands a FluidSynth that has it.
#define ZUBI_FLUIDSYNTH_FUNCTIONS(F)  \
    F(delete_fluid_settings)          \
    F(delete_fluid_synth)             \
    F(fluid_is_soundfont)             \
    F(fluid_preset_get_banknum)       \
    F(fluid_preset_get_num)           \
    F(fluid_set_log_function)         \
    F(fluid_settings_setint)          \
    F(fluid_settings_setnum)          \
    F(fluid_synth_add_sfont)          \
    F(fluid_synth_all_sounds_off)     \
    F(fluid_synth_cc)                 \
    F(fluid_synth_channel_pressure)   \
    F(fluid_synth_get_channel_preset) \
    F(fluid_synth_get_sfont)          \
    F(fluid_synth_key_pressure)       \
    F(fluid_synth_noteoff)            \
    F(fluid_synth_noteon)             \
    F(fluid_synth_pitch_bend)         \
    F(fluid_synth_pitch_wheel_sens)   \
    F(fluid_synth_program_change)     \
    F(fluid_synth_remove_sfont)       \
    F(fluid_synth_set_gen)            \
    F(fluid_synth_sfload)             \
    F(fluid_synth_sysex)              \
    F(fluid_synth_write_float)        \
    F(new_fluid_settings)             \
    F(new_fluid_synth)

namespace host::libs {
// Uses the bare function names, so it stays above the macros that redefine them. FluidSynth()
// passes through Need at each call; after the first that is only a test of a flag.
ZUBI_LIB_TABLE(FluidSynthTable, ZUBI_FLUIDSYNTH_FUNCTIONS, FillFluidSynth, FluidSynth, Lib::FluidSynth)
}  // namespace host::libs

// Settings are deleted after the synth made from them, which still refers to them.
#define delete_fluid_settings (::host::libs::FluidSynth().delete_fluid_settings)
#define delete_fluid_synth (::host::libs::FluidSynth().delete_fluid_synth)
#define fluid_is_soundfont (::host::libs::FluidSynth().fluid_is_soundfont)
#define fluid_set_log_function (::host::libs::FluidSynth().fluid_set_log_function)
// Settings that shape the synth are set before new_fluid_synth, which reads them as it builds.
#define fluid_settings_setint (::host::libs::FluidSynth().fluid_settings_setint)
#define fluid_settings_setnum (::host::libs::FluidSynth().fluid_settings_setnum)
#define fluid_synth_cc (::host::libs::FluidSynth().fluid_synth_cc)
#define fluid_synth_channel_pressure (::host::libs::FluidSynth().fluid_synth_channel_pressure)
#define fluid_synth_key_pressure (::host::libs::FluidSynth().fluid_synth_key_pressure)
#define fluid_synth_noteoff (::host::libs::FluidSynth().fluid_synth_noteoff)
#define fluid_synth_noteon (::host::libs::FluidSynth().fluid_synth_noteon)
// Takes the 14-bit MIDI value, 8192 being no bend: data bytes 0x00 and 0x40 give 0 + (64 << 7) =
// 8192.
#define fluid_synth_pitch_bend (::host::libs::FluidSynth().fluid_synth_pitch_bend)
#define fluid_synth_pitch_wheel_sens (::host::libs::FluidSynth().fluid_synth_pitch_wheel_sens)
#define fluid_synth_program_change (::host::libs::FluidSynth().fluid_synth_program_change)
#define fluid_synth_sfload (::host::libs::FluidSynth().fluid_synth_sfload)
#define fluid_synth_sysex (::host::libs::FluidSynth().fluid_synth_sysex)
#define fluid_synth_write_float (::host::libs::FluidSynth().fluid_synth_write_float)
#define new_fluid_settings (::host::libs::FluidSynth().new_fluid_settings)
#define new_fluid_synth (::host::libs::FluidSynth().new_fluid_synth)
#define fluid_preset_get_banknum (::host::libs::FluidSynth().fluid_preset_get_banknum)
#define fluid_preset_get_num (::host::libs::FluidSynth().fluid_preset_get_num)
#define fluid_synth_all_sounds_off (::host::libs::FluidSynth().fluid_synth_all_sounds_off)
#define fluid_synth_get_channel_preset (::host::libs::FluidSynth().fluid_synth_get_channel_preset)
#define fluid_synth_set_gen (::host::libs::FluidSynth().fluid_synth_set_gen)
// Hands the soundfont over to the synth, which frees it when it is deleted.
#define fluid_synth_add_sfont (::host::libs::FluidSynth().fluid_synth_add_sfont)
#define fluid_synth_get_sfont (::host::libs::FluidSynth().fluid_synth_get_sfont)
// Takes the soundfont out without freeing it: the caller owns it again until it is added to a
// synth.
#define fluid_synth_remove_sfont (::host::libs::FluidSynth().fluid_synth_remove_sfont)
