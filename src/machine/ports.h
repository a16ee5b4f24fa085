// SPDX-License-Identifier: MIT
// The I/O ports of the virtual PC's devices, by name.
#pragma once

#include <cstdint>

namespace machine {

// 8253 interval timer: the three counters and the control word.
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kPitControl = 0x43;
// System control port: the gate of timer channel 2 and the speaker data bit.
constexpr uint16_t kSpeakerPort = 0x61;
// NMI mask: on AT-class machines the CMOS index port, on PC/XT-class ones 0xA0.
constexpr uint16_t kCmosIndex = 0x70;
constexpr uint16_t kNmiMaskXt = 0xA0;
// Tandy 1000 / PCjr sound chip.
constexpr uint16_t kTandySound = 0xC0;
// Analogue game port.
constexpr uint16_t kGamePort = 0x201;
// AdLib: index and status at the base, data at base + 1.
constexpr uint16_t kAdlibBase = 0x388;

// Display adapters.  The monochrome adapter answers 0x3B0 to 0x3BF; every
// colour one 0x3C0 to 0x3DF.
constexpr uint16_t kMonoFirst = 0x3B0;
constexpr uint16_t kMonoLast = 0x3BF;
constexpr uint16_t kColourFirst = 0x3C0;
constexpr uint16_t kColourLast = 0x3DF;
constexpr uint16_t kMonoCrtcIndex = 0x3B4;
constexpr uint16_t kMonoCrtcData = 0x3B5;
constexpr uint16_t kMonoModeControl = 0x3B8;
constexpr uint16_t kMonoStatus = 0x3BA;
constexpr uint16_t kAttrIndexData = 0x3C0;  // EGA/VGA attribute controller
constexpr uint16_t kAttrRead = 0x3C1;
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kModeControl = 0x3D8;  // CGA mode control
constexpr uint16_t kColourSelect = 0x3D9;
constexpr uint16_t kStatus = 0x3DA;  // also the PCjr and Tandy array's index
constexpr uint16_t kTandyArrayData = 0x3DE;

}  // namespace machine
