// SPDX-License-Identifier: MIT
// The MPU-401: acknowledging its commands when it is there.
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

// Waits at most 255 status reads for bit 6 to clear, then sends the command.
void Command(SoundPc& pc, uint16_t base, uint8_t cmd) {
    for (int i = 0; i < 255 && (pc.In(base + 1) & 0x40); ++i) {
    }
    pc.Out(base + 1, cmd);
}

// Up to 32 times: wait for a byte (bit 7 clear), read it, look for 0xFE.
bool ReadAck(SoundPc& pc, uint16_t base) {
    for (int n = 0; n < 32; ++n) {
        for (int i = 0; i < 255 && (pc.In(base + 1) & 0x80); ++i) {
        }
        if (pc.In(base) == 0xFE) return true;
    }
    return false;
}

bool ResetMidi(SoundPc& pc, uint16_t base) {
    Command(pc, base, 0xFF);
    if (!ReadAck(pc, base)) return false;
    Command(pc, base, 0x3F);
    return ReadAck(pc, base);
}

struct MpuCase {
    std::optional<uint16_t> installed;
    uint16_t tried;
    bool answers;
};

class MpuReset : public ::testing::TestWithParam<MpuCase> {};

TEST_P(MpuReset, AcknowledgesOnlyWhereItIs) {
    host::SoundCards cards;
    cards.Set(machine::Card::Mpu401, GetParam().installed);
    SoundPc pc(Quiet(cards));
    EXPECT_EQ(ResetMidi(pc, GetParam().tried), GetParam().answers);
    EXPECT_EQ(ResetMidi(pc, GetParam().tried), GetParam().answers);  // again, from UART mode
}

void PrintTo(const MpuCase& c, std::ostream* os) {
    *os << std::hex << std::uppercase;
    if (c.installed) *os << "at_" << *c.installed;
    else *os << "none";
    *os << "_tried_" << c.tried << std::dec;
}

INSTANTIATE_TEST_SUITE_P(Ports, MpuReset,
                         ::testing::Values(MpuCase{0x330, 0x330, true}, MpuCase{0x300, 0x300, true},
                                           MpuCase{0x330, 0x300, false}, MpuCase{std::nullopt, 0x330, false},
                                           MpuCase{0x330, 0x220, false}),  // the C/MS card is there
                         ::testing::PrintToStringParamName());

TEST(Mpu401Card, StatusBitsFollowTheAcknowledge) {
    SoundPc pc;
    EXPECT_EQ(pc.In(0x331) & 0xC0, 0x80);  // nothing to read, ready to take a byte
    pc.Out(0x331, 0xFF);
    EXPECT_EQ(pc.In(0x331) & 0xC0, 0x00);  // the acknowledge waits
    EXPECT_EQ(pc.In(0x330), 0xFE);
    EXPECT_EQ(pc.In(0x331) & 0xC0, 0x80);
    pc.Out(0x331, 0x3F);
    EXPECT_EQ(pc.In(0x330), 0xFE);
    pc.Out(0x331, 0x3F);  // in UART mode only the reset is a command
    EXPECT_EQ(pc.In(0x331) & 0x80, 0x80);
}

}  // namespace
}  // namespace soundprobe
