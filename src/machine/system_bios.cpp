// SPDX-License-Identifier: MIT
#include "machine/system_bios.h"

#include <cstring>

#include "machine/bios_data.h"

namespace machine {

uint8_t MachineIdByte(MachineType type) {
    switch (type) {
        case MachineType::Pcjr: return 0xFD;
        case MachineType::Tandy1000:
        case MachineType::TandyTl: return 0xFF;  // as the IBM PC's
        case MachineType::Ega:
        case MachineType::Vga: return 0xFC;   // AT class
        case MachineType::Mcga: return 0xFA;  // PS/2 Model 30
        case MachineType::Cga:
        case MachineType::Mda: return 0xFE;  // XT
    }
    return 0xFE;
}

uint8_t TandyRomByte(MachineType type) {
    return type == MachineType::Tandy1000 || type == MachineType::TandyTl ? 0x21 : 0xFF;
}

namespace {

// Interrupt 15h: function C0h answers the configuration table on machines
// that have one (AT class and the Tandy TL); everything else is refused.
void ConfigurationService(MachineType type, Registers& r) {
    const bool configuration = type == MachineType::TandyTl || AtClass(type);
    if (r.ah() == 0xC0 && configuration) {
        r.SetAh(0x00);
        r.es = kRomSegment;
        r.bx = kConfigTableOffset;
        r.carry = false;
        return;
    }
    r.SetAh(0x86);  // function not supported
    r.carry = true;
}

// Interrupt 1Ah: 00h reads the time-of-day count into CX:DX (AL the
// midnight flag, which the read clears), 01h sets it; 80h, the PCjr and
// Tandy sound source select, needs nothing here (every sound device is
// always heard).  Other functions change nothing.
void TimeService(Machine& m, Registers& r) {
    uint8_t* count = m.Memory(kBiosTickCount);
    switch (r.ah()) {
        case 0x00:
            r.dx = static_cast<uint16_t>(count[0] | count[1] << 8);
            r.cx = static_cast<uint16_t>(count[2] | count[3] << 8);
            r.SetAl(*m.Memory(kBiosMidnight));
            *m.Memory(kBiosMidnight) = 0;
            break;
        case 0x01:
            count[0] = static_cast<uint8_t>(r.dx);
            count[1] = static_cast<uint8_t>(r.dx >> 8);
            count[2] = static_cast<uint8_t>(r.cx);
            count[3] = static_cast<uint8_t>(r.cx >> 8);
            *m.Memory(kBiosMidnight) = 0;
            break;
        default: break;
    }
}

}  // namespace

void InstallSystemBios(Machine& m) {
    const MachineType type = m.type();
    *m.Memory(kRomSegment, kMachineIdOffset) = MachineIdByte(type);
    *m.Memory(kTandyRomSegment, 0x0000) = TandyRomByte(type);
    // The configuration table: length, model, submodel, revision, feature byte.
    const uint8_t table[] = {
        0x08, 0x00, MachineIdByte(type), 0x00, 0x01, static_cast<uint8_t>(AtClass(type) ? 0x70 : 0x00), 0x00, 0x00,
        0x00, 0x00};
    std::memcpy(m.Memory(kRomSegment, kConfigTableOffset), table, sizeof table);
    m.SetService(0x15, [type](Registers& r) { ConfigurationService(type, r); });
    m.SetService(0x1A, [&m](Registers& r) { TimeService(m, r); });
}

}  // namespace machine
