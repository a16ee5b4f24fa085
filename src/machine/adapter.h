// SPDX-License-Identifier: MIT
// The display adapter of the virtual PC: the CRT controller, the mode and
// colour registers of the CGA family, the PCjr's video gate array and the
// Tandy's video array, the EGA/VGA sequencer, attribute controller and
// miscellaneous output, the status register with its retrace timing, and
// the character generator.  One model serves every machine type; the
// machine type decides which ports answer and which register governs what.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace machine {

class VideoBios;

// The families of adapters the machine types carry.
enum class AdapterKind : uint8_t { Mda, Cga, Pcjr, Tandy, Ega, Vga, Mcga };
AdapterKind AdapterKindOf(MachineType type);

// The vertical retrace lasts this long at the end of every display frame.
constexpr uint64_t kRetraceClocks = kFrameClocks / 13;  // about 1.1 ms
constexpr uint64_t kLineClocks = kFrameClocks / 262;    // one scan line of a 262-line frame

class Adapter : public PortDevice {
public:
    Adapter(Machine& m, MachineType type);
    // Maps the ports of this machine type's adapter.
    void MapPorts();
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    MachineType type;
    AdapterKind kind;
    VideoBios* bios = nullptr;  // the adapter's BIOS, set when it is installed

    // CRT controller (6845 on CGA, PCjr, Tandy, MCGA, MDA; the EGA/VGA CRTC).
    uint8_t crtcIndex = 0;
    std::array<uint8_t, 32> crtc{};
    // CGA mode control (0x3D8; 0x3B8 on the MDA) and colour select (0x3D9).
    uint8_t modeControl = 0;
    uint8_t colourSelect = 0;
    // PCjr video gate array and Tandy video array: register number, then
    // data.  The PCjr takes both at 0x3DA (reading 0x3DA resets the toggle);
    // the Tandy takes the number at 0x3DA and the data at 0x3DE.
    bool gateExpectsIndex = true;
    uint8_t gateIndex = 0;
    std::array<uint8_t, 32> gate{};
    // EGA/VGA.
    uint8_t misc = 0;
    uint8_t seqIndex = 0;
    std::array<uint8_t, 8> seq{};
    uint8_t graphicsIndex = 0;
    std::array<uint8_t, 16> graphics{};
    bool attrExpectsIndex = true;
    uint8_t attrIndex = 0x20;        // bit 5: the palette drives the screen
    std::array<uint8_t, 32> attr{};  // 0-15 palette, 0x10 mode control, 0x11 overscan ...
    // MCGA: blinking or background intensity, as its BIOS sets it.
    bool mcgaBlink = true;
    // The character generator: 256 characters of 32 rows, bit 7 leftmost.
    std::array<uint8_t, 256 * 32> charGen{};

    // Raised at every change that the picture may show.
    uint64_t version = 0;
    void Touch() { ++version; }

    // Whether attribute bit 7 means blinking (true) or background intensity.
    bool BlinkEnabled() const;
    // Whether the adapter puts out a picture at all.
    bool VideoEnabled() const;
    bool InVerticalRetrace() const;
    // The status register (0x3DA, 0x3BA): bit 0 display disabled (retrace),
    // bit 3 vertical retrace.
    uint8_t Status() const;

private:
    void WriteCrtc(uint8_t value);
    Machine& m_;
};

}  // namespace machine
