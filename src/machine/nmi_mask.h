// SPDX-License-Identifier: MIT
// The NMI mask.  On PC/XT-class machines a write to 0xA0 with bit 7 set
// lets the NMI through; on AT-class machines bit 7 of port 0x70 set masks
// it (the other bits select a CMOS register and read back as written).
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine {

class NmiMask : public PortDevice {
public:
    NmiMask(Machine& m, MachineType type);
    void MapPorts();
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    bool masked() const { return masked_; }

private:
    Machine& m_;
    bool at_;
    bool masked_ = false;
    uint8_t cmosIndex_ = 0;
};

}  // namespace machine
