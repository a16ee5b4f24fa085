// SPDX-License-Identifier: MIT
// The system BIOS of the virtual PC: the ROM identity bytes of the machine
// type, the configuration call (interrupt 15h, function C0h) and the time
// service (interrupt 1Ah).  The timer interrupt's own work (the time-of-day
// count, the call of 1Ch) is the machine's.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine {

// The machine ID byte (F000:FFFE) and the Tandy ROM byte (FC00:0000).
uint8_t MachineIdByte(MachineType type);
uint8_t TandyRomByte(MachineType type);

// Writes the ROM bytes and puts the services on interrupts 15h and 1Ah.
void InstallSystemBios(Machine& m);

}  // namespace machine
