// SPDX-License-Identifier: MIT
// The BIOS data area (segment 0x40) as linear addresses, and the places of
// the ROM that the program reads.
#pragma once

#include <cstdint>

namespace machine {

constexpr uint32_t kBiosEquipment = 0x410;
constexpr uint32_t kBiosMode = 0x449;
constexpr uint32_t kBiosColumns = 0x44A;
constexpr uint32_t kBiosPageSize = 0x44C;
constexpr uint32_t kBiosPageStart = 0x44E;
constexpr uint32_t kBiosCursorPos = 0x450;
constexpr uint32_t kBiosCursorType = 0x460;
constexpr uint32_t kBiosActivePage = 0x462;
constexpr uint32_t kBiosCrtcBase = 0x463;
constexpr uint32_t kBiosModeReg = 0x465;
constexpr uint32_t kBiosPaletteReg = 0x466;
constexpr uint32_t kBiosTickCount = 0x46C;  // four bytes, low first
constexpr uint32_t kBiosMidnight = 0x470;
constexpr uint32_t kBiosRows = 0x484;
constexpr uint32_t kBiosCharHeight = 0x485;
constexpr uint32_t kBiosEgaInfo = 0x487;
constexpr uint32_t kBiosEgaSwitches = 0x488;

// The machine ID byte, the Tandy ROM byte, and the configuration table that
// interrupt 15h function C0h points to.
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kMachineIdOffset = 0xFFFE;
constexpr uint16_t kTandyRomSegment = 0xFC00;
constexpr uint16_t kConfigTableOffset = 0xE6F5;

}  // namespace machine
