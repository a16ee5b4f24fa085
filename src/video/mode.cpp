// SPDX-License-Identifier: MIT
#include "video/mode.h"

#include "support/console.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace video {

using platform::Registers;

// Asks the BIOS which adapter is present, then squeezes colour text mode into 100 short character
// rows whose attribute bytes serve as pixels. InitVideo has to run first: the Adapter and SafeMode
// it sets choose the register writes in EnterGraphicsMode, and its buffers back the picture that
// is cleared there. LeaveGraphicsMode tests the same two variables, so they must not change while
// the picture mode is on. VideoExit, hooked in by InitVideo, undoes both steps at program end.
const char* const AdapterNames[kAdapterCount] = {
    "MDA", "CGA", "PCJr", "Tandy 1000", "Tandy TL/SL", "EGA", "VGA", "MCGA",
};

bool SafeMode = false;
VideoAdapter Adapter = VideoAdapter::Cga;
uint8_t SavedVideoMode = 0;
bool GraphicsActive = false;
// Both buffers are owned here, from InitVideo to VideoExit; Background and Scene merely point at
// them.
uint8_t* Buffer1 = nullptr;
uint8_t* Buffer2 = nullptr;
platform::ExitProcedure PreviousExitProc = nullptr;

// Drops the pointers without freeing anything and leaves platform::ExitProc alone, so buffers and
// lists still in use must be released beforehand.
void ResetVideo() {
    SafeMode = false;
    Adapter = VideoAdapter::Cga;
    SavedVideoMode = 0;
    GraphicsActive = false;
    Buffer1 = Buffer2 = nullptr;
    PreviousExitProc = nullptr;
    Background = Scene = nullptr;
    TileSheet = nullptr;
    SpriteList = {};
    RefreshList = {};
}

namespace {

constexpr uint16_t kCrtcPort = 0x3D4;
constexpr uint16_t kModeControlPort = 0x3D8;
constexpr uint16_t kGateArrayPort = 0x3DA;   // PCjr video gate array
constexpr uint16_t kMiscOutputPort = 0x3C2;  // EGA
constexpr uint16_t kNmiMaskPort = 0x70;
constexpr uint8_t kNmiMask = 0x80;

Registers Video(uint16_t ax, uint16_t bx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    platform::Interrupt(0x10, r);
    return r;
}

uint8_t BiosMode() { return Video(0x0F00).al(); }
void SetBiosMode(uint8_t mode) { Video(mode); }
// With blinking off, attribute bit 7 becomes background intensity, which gives the odd-x pixel in
// the high nibble all 16 colours.
void IntensityInsteadOfBlink() { Video(0x1003, 0x0000); }
void PaletteSixBrown() { Video(0x1000, 0x1406); }

void WriteCrtc(uint8_t index, uint8_t value) {
    // A word write sends the low byte to the index port and the high byte to the data port after
    // it: index 9 with value 0x02 goes out as 0x0209.
    platform::Out16(kCrtcPort, static_cast<uint16_t>(index | (value << 8)));
}

void WriteRegisterPairs(const RegisterPairs& table) {
    for (uint8_t i = 0; i + 1 < table.bytes; i += 2) WriteCrtc(table.pairs[i], table.pairs[i + 1]);
}

}  // namespace

void WriteRegisterTable(const RegisterTable& table) {
    for (uint8_t i = 0; i < table.count; ++i)
        platform::Out16(table.port, static_cast<uint16_t>(i | (table.values[i] << 8)));
}

// Newer adapters are asked first, because a VGA BIOS also answers the EGA call and would otherwise
// be taken for an EGA.
VideoAdapter DetectAdapter() {
    // A VGA-class BIOS answers the video addressing call with 0x12.
    if (Video(0x1200, 0x0032).al() == 0x12) {
        // BL returns the active display code; 0x0A to 0x0C are the MCGA codes, and any other value
        // counts as VGA.
        const uint8_t active = Video(0x1A00, 0x0000).bl();
        return active >= 0x0A && active <= 0x0C ? VideoAdapter::Mcga : VideoAdapter::Vga;
    }
    // An EGA BIOS puts its memory size code into BL.
    if ((Video(0x1200, 0x0010).bl() & 0x03) != 0) return VideoAdapter::Ega;
    if (BiosMode() == 7) return VideoAdapter::Mda;
    const uint8_t machineId = platform::PeekByte(0xFFFF, 0x000E);
    if (machineId == 0xFD) return VideoAdapter::PcJr;
    // Machine byte 0xFF is shared with the original PC, so a second ROM byte is needed to tell a
    // Tandy.
    if (machineId == 0xFF && platform::PeekByte(0xFC00, 0x0000) == 0x21) {
        Registers r;
        r.ax = 0xC000;
        platform::Interrupt(0x15, r);
        // Carry set means the BIOS lacks the configuration call, which separates the earlier Tandy
        // from the TL/SL.
        return r.carry ? VideoAdapter::Tandy1000 : VideoAdapter::TandyTlSl;
    }
    return VideoAdapter::Cga;
}

void InitVideo() {
    SafeMode = support::SwitchGiven("/safe");
    support::ConsoleWrite("Video card detected: ");
    Adapter = DetectAdapter();
    platform::Text line(AdapterNames[static_cast<uint8_t>(Adapter)]);
    line += "\r\n";
    support::ConsoleWrite(line);
    // Halting here comes before the buffers are allocated and VideoExit is hooked in, so this unit
    // has nothing to undo.
    if (Adapter == VideoAdapter::Mda) {
        support::ConsoleWrite("This program does not work on a monochrome display adapter!\r\n");
        platform::Halt(0);
    }
    SpriteList = {};
    GraphicsActive = false;
    RefreshList = {};
    Buffer1 = static_cast<uint8_t*>(platform::GetMem(kBufferBytes));
    Buffer2 = static_cast<uint8_t*>(platform::GetMem(kBufferBytes));
    PreviousExitProc = platform::ExitProc;
    platform::ExitProc = &VideoExit;
}

void EnterGraphicsMode() {
    // Must be read before mode 2 is set, or LeaveGraphicsMode would return to mode 2 instead of
    // the user's mode.
    SavedVideoMode = BiosMode();
    // The scan line choice takes effect only at the next mode set, so it has to precede
    // SetBiosMode.
    if (Adapter == VideoAdapter::Vga && !SafeMode) Video(0x1200, 0x0030);  // 200 scan lines
    SetBiosMode(2);
    SetNormalRoles();
    ClearBackground();
    CopyBackgroundToScene();
    CopySceneToScreen();
    platform::Out8(kModeControlPort, 0x01);  // 80 columns, video off

    // The registers are written with the non-maskable interrupt held off.
    // (The run-time offers no instruction to hold off the others; the tick
    // handler touches no adapter register.)
    platform::Out8(kNmiMaskPort, static_cast<uint8_t>(platform::In8(kNmiMaskPort) | kNmiMask));
    switch (Adapter) {
        case VideoAdapter::Ega:
            if (!SafeMode) {
                Video(0x1102, 0x0000);  // the ROM 8 x 8 characters into block 0
                IntensityInsteadOfBlink();
                PaletteSixBrown();
                platform::Out8(kMiscOutputPort, 0x23);
                WriteRegisterTable(EgaSequencerTable);
                WriteRegisterTable(EgaCrtcTable);
            } else {
                WriteCrtc(9, 0x02);  // 3 scan lines a row in the BIOS's own timing
                IntensityInsteadOfBlink();
                PaletteSixBrown();
            }
            break;
        case VideoAdapter::Vga:
            // Either way 400 lines result, and 400 / 4 gives the 100 rows.
            WriteCrtc(9, 0x03);  // 4 scan lines a row, no double scanning
            break;
        default: WriteRegisterPairs(CgaCrtcTable); break;
    }
    platform::Out8(kNmiMaskPort, static_cast<uint8_t>(platform::In8(kNmiMaskPort) & ~kNmiMask));

    platform::Out8(kModeControlPort, 0x09);  // 80 columns, video on, no blinking
    if (Adapter == VideoAdapter::PcJr) {
        platform::In8(kGateArrayPort);         // the gate array expects a register number
        platform::Out8(kGateArrayPort, 0x03);  // mode control 2
        platform::Out8(kGateArrayPort, 0x00);  // no blinking
    } else if (Adapter == VideoAdapter::Vga || Adapter == VideoAdapter::Mcga) {
        IntensityInsteadOfBlink();
    }
    GraphicsActive = true;
}

void LeaveGraphicsMode() {
    // Again ahead of the mode set, and under the same condition as on entry.
    if (Adapter == VideoAdapter::Vga && !SafeMode) Video(0x1202, 0x0030);  // 400 scan lines
    SetBiosMode(SavedVideoMode);
    GraphicsActive = false;
}

void VideoExit() {
    // GraphicsActive keeps the mode untouched if the program ends before the picture mode was
    // entered or after it was left.
    if (GraphicsActive) LeaveGraphicsMode();
    DisposeSprites();
    platform::FreeMem(Buffer2, kBufferBytes);
    platform::FreeMem(Buffer1, kBufferBytes);
    Buffer1 = Buffer2 = nullptr;
    Background = Scene = nullptr;
    DisposeRefreshPoints(RefreshList);
    platform::ExitProc = PreviousExitProc;
}

}  // namespace video
