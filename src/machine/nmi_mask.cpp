// SPDX-License-Identifier: MIT
#include "machine/nmi_mask.h"

#include "machine/ports.h"

namespace machine {

// A write latches the mask with opposite polarity on the two machine classes: 0x80 masks on
// AT-class machines and unmasks on the others, where a read gives 0xFF whatever was written.
NmiMask::NmiMask(Machine& m, MachineType type) : m_(m), at_(AtClass(type)) {}

void NmiMask::MapPorts() {
    if (at_) m_.Map(kCmosIndex, kCmosIndex, this);
    else m_.Map(kNmiMaskXt, kNmiMaskXt, this);
}

uint8_t NmiMask::In(uint16_t) {
    if (at_) return static_cast<uint8_t>((masked_ ? 0x80 : 0x00) | cmosIndex_);
    return 0xFF;
}

void NmiMask::Out(uint16_t, uint8_t value) {
    if (at_) {
        masked_ = value & 0x80;
        cmosIndex_ = value & 0x7F;
    } else {
        masked_ = !(value & 0x80);
    }
}

}  // namespace machine
