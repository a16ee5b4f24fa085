// SPDX-License-Identifier: MIT
// What the sound tests share: choosing a device without the start-up search,
// and reading the port writes back as the devices see them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "sound/sound.h"

namespace soundtest {

// Sets the device state as InitSound would leave it for `device` at `port`,
// with a C/MS shadow block of the test's own and no patch file.
void UseDevice(sound::SoundDevice device, uint16_t port);

// The writes since `from` (an index into TestHost::writes).
struct Since {
    const harness::TestHost* owner;
    const std::vector<harness::TestHost::Write>& writes() const { return owner->writes; }
    size_t from;
    // Values written to one port, in order.
    std::vector<uint8_t> To(uint16_t port) const;
    // Register writes of an index/data port pair: (register, value).
    std::vector<std::pair<uint8_t, uint8_t>> Registers(uint16_t indexPort, uint16_t dataPort) const;
};
inline Since From(const harness::TestHost& host) { return {&host, host.writes.size()}; }

// The AdLib's register writes at 0x388/0x389.
inline std::vector<std::pair<uint8_t, uint8_t>> AdlibRegisters(const Since& s) { return s.Registers(0x388, 0x389); }
// A C/MS chip's register writes: index at chip port + 1, data at the chip port.
inline std::vector<std::pair<uint8_t, uint8_t>> CmsRegisters(const Since& s, uint16_t chip) {
    return s.Registers(static_cast<uint16_t>(chip + 1), chip);
}

// The speaker as the writes leave it: 0 when off, otherwise the divisor
// of timer channel 2.
uint16_t SpeakerDivisor(const harness::TestHost& host);

// A patch table of the test's own in PatchBlock.
void UsePatch(const std::vector<uint8_t>& bytes);

std::string Bytes(std::initializer_list<int> values);

}  // namespace soundtest
