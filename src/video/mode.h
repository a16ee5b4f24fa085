// SPDX-License-Identifier: MIT
// The display adapter and the picture mode: detection and report at start,
// the refusal of a monochrome adapter, the 160 x 100 mode made from the
// 80-column colour text mode on each adapter, and its undoing.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace video {

// The detected display adapter; the values index AdapterNames.
enum class VideoAdapter : uint8_t {
    Mda = 0,
    Cga = 1,
    PcJr = 2,
    Tandy1000 = 3,
    TandyTlSl = 4,
    Ega = 5,
    Vga = 6,
    Mcga = 7,
};
constexpr uint8_t kAdapterCount = 8;
extern const char* const AdapterNames[kAdapterCount];  // at most 11 characters each

// ---- unit state
extern bool SafeMode;           // "/safe" was given
extern VideoAdapter Adapter;    // what DetectAdapter found
extern uint8_t SavedVideoMode;  // the BIOS mode in force when EnterGraphicsMode ran
extern bool GraphicsActive;     // the picture mode is set
extern uint8_t* Buffer1;        // the two off-screen pictures, 8000 bytes each
extern uint8_t* Buffer2;
extern platform::ExitProcedure PreviousExitProc;  // the exit procedure before VideoExit

// Puts every global of the video unit back to its start value.
void ResetVideo();

// ---- register tables
// (index, value) pairs for one index/data port pair.
struct RegisterPairs {
    uint16_t port;
    uint8_t bytes;  // number of bytes in `pairs`
    uint8_t pairs[8];
};
// Values for indices 0, 1, 2 ... of one index/data port pair.
struct RegisterTable {
    uint16_t port;
    uint8_t count;
    uint8_t values[26];
};

// Vertical total 128 rows, 100 rows displayed, vertical sync at row 112,
// 2 scan lines per character row.
inline constexpr RegisterPairs CgaCrtcTable{0x3D4, 8, {4, 0x7F, 6, 0x64, 7, 0x70, 9, 0x01}};
// Sequencer 0 to 4: no reset, 8-dot characters, planes 0 and 1, map 0, text memory.
inline constexpr RegisterTable EgaSequencerTable{0x3C4, 5, {0x03, 0x01, 0x03, 0x00, 0x03}};
// 80 columns, 200 scan lines, 2 scan lines per character row, row offset 0x28 words.
inline constexpr RegisterTable EgaCrtcTable{
    0x3D4, 26, {0x70, 0x4F, 0x5C, 0x2F, 0x5F, 0x07, 0x04, 0x11, 0x00, 0x01, 0x06, 0x07, 0x00,
                0x00, 0x00, 0x00, 0xE1, 0x24, 0xC7, 0x28, 0x08, 0xE0, 0xF0, 0xA3, 0xFF, 0x00}};

// ---- operations
// Unit initialisation: "/safe", detection and report, buffers, exit procedure.
// Ends the program with exit code 0 on a monochrome adapter.
void InitVideo();
VideoAdapter DetectAdapter();
// Sets the picture mode for Adapter.  Call ClearScreen before drawing.
void EnterGraphicsMode();
// Restores SavedVideoMode.
void LeaveGraphicsMode();
// The unit's exit procedure: text mode again if needed, frees the sprites,
// the pictures and the refresh points, hands on to the previous procedure.
void VideoExit();
// Writes index i and value i of the table as one 16-bit port write each.
void WriteRegisterTable(const RegisterTable& table);

}  // namespace video
