// SPDX-License-Identifier: MIT
// The ALSA library, loaded at its first call (see library.h): include this
// in place of <alsa/asoundlib.h>.
#pragma once

#include <alsa/asoundlib.h>

#include "host/libs/library.h"

// Sends the program's ALSA calls through pointers looked up at run time. The list gives the table
// one slot a name, typed from ALSA's own declaration, and the macros at the end lead each plain
// call to its slot by way of Alsa(), which has Need load the library first. A name needs both its
// list entry and its macro: a macro with no slot does not compile where it is used, and a slot
// with no macro leaves the call to the linker.
#define ZUBI_ALSA_FUNCTIONS(F)          \
    F(snd_lib_error_set_handler)        \
    F(snd_midi_event_encode_byte)       \
    F(snd_midi_event_free)              \
    F(snd_midi_event_new)               \
    F(snd_seq_client_id)                \
    F(snd_seq_client_info_get_client)   \
    F(snd_seq_client_info_get_name)     \
    F(snd_seq_client_info_set_client)   \
    F(snd_seq_client_info_sizeof)       \
    F(snd_seq_close)                    \
    F(snd_seq_connect_to)               \
    F(snd_seq_create_simple_port)       \
    F(snd_seq_event_output_direct)      \
    F(snd_seq_open)                     \
    F(snd_seq_parse_address)            \
    F(snd_seq_port_info_get_capability) \
    F(snd_seq_port_info_get_name)       \
    F(snd_seq_port_info_get_port)       \
    F(snd_seq_port_info_set_client)     \
    F(snd_seq_port_info_set_port)       \
    F(snd_seq_port_info_sizeof)         \
    F(snd_seq_query_next_client)        \
    F(snd_seq_query_next_port)          \
    F(snd_seq_set_client_name)

namespace host::libs {
// Has to come before the macros below: with snd_seq_open already a macro, its slot's declaration
// would expand to a call expression. The table is a static local of an inline function, so
// library.cpp fills the same one that every other source file reads.
ZUBI_LIB_TABLE(AlsaTable, ZUBI_ALSA_FUNCTIONS, FillAlsa, Alsa, Lib::Alsa)
}  // namespace host::libs

// A macro is not expanded within itself, so the inner name is the slot. Setting the handler is a
// call like the others and loads ALSA if nothing has yet.
#define snd_lib_error_set_handler (::host::libs::Alsa().snd_lib_error_set_handler)
#define snd_midi_event_encode_byte (::host::libs::Alsa().snd_midi_event_encode_byte)
#define snd_midi_event_free (::host::libs::Alsa().snd_midi_event_free)
#define snd_midi_event_new (::host::libs::Alsa().snd_midi_event_new)
#define snd_seq_client_id (::host::libs::Alsa().snd_seq_client_id)
#define snd_seq_client_info_get_client (::host::libs::Alsa().snd_seq_client_info_get_client)
#define snd_seq_client_info_get_name (::host::libs::Alsa().snd_seq_client_info_get_name)
#define snd_seq_client_info_set_client (::host::libs::Alsa().snd_seq_client_info_set_client)
// ALSA's snd_seq_client_info_alloca calls this, so the slot can be in use where no source file
// spells the name.
#define snd_seq_client_info_sizeof (::host::libs::Alsa().snd_seq_client_info_sizeof)
#define snd_seq_close (::host::libs::Alsa().snd_seq_close)
#define snd_seq_connect_to (::host::libs::Alsa().snd_seq_connect_to)
#define snd_seq_create_simple_port (::host::libs::Alsa().snd_seq_create_simple_port)
#define snd_seq_event_output_direct (::host::libs::Alsa().snd_seq_event_output_direct)
#define snd_seq_open (::host::libs::Alsa().snd_seq_open)
#define snd_seq_parse_address (::host::libs::Alsa().snd_seq_parse_address)
#define snd_seq_port_info_get_capability (::host::libs::Alsa().snd_seq_port_info_get_capability)
#define snd_seq_port_info_get_name (::host::libs::Alsa().snd_seq_port_info_get_name)
#define snd_seq_port_info_get_port (::host::libs::Alsa().snd_seq_port_info_get_port)
#define snd_seq_port_info_set_client (::host::libs::Alsa().snd_seq_port_info_set_client)
#define snd_seq_port_info_set_port (::host::libs::Alsa().snd_seq_port_info_set_port)
#define snd_seq_port_info_sizeof (::host::libs::Alsa().snd_seq_port_info_sizeof)
#define snd_seq_query_next_client (::host::libs::Alsa().snd_seq_query_next_client)
#define snd_seq_query_next_port (::host::libs::Alsa().snd_seq_query_next_port)
#define snd_seq_set_client_name (::host::libs::Alsa().snd_seq_set_client_name)
