// SPDX-License-Identifier: MIT
// The video BIOS on its own: the power-on mode of each adapter, the mode set
// with its data area, the cursor, and the calls that tell one adapter from
// another.
#include <gtest/gtest.h>

#include "machine/adapter.h"
#include "machine/bios_data.h"
#include "machine/pc.h"

namespace {

using machine::MachineType;
using machine::Registers;

Registers Call(machine::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m.Interrupt(0x10, r);
    return r;
}

TEST(VideoBios, PowersOnInTheTextModeOfItsAdapterAndSetsModesWithTheirDataArea) {
    struct Case {
        MachineType type;
        uint8_t mode, equipment;
    } cases[] = {{MachineType::Vga, 3, 0x20}, {MachineType::Cga, 3, 0x20}, {MachineType::Mda, 7, 0x30}};
    for (const Case& c : cases) {
        const auto pc = machine::BuildPc({c.type, machine::ClockMode::Virtual, {}});
        machine::Machine& m = pc->machine();
        const Registers now = Call(m, 0x0F00);
        EXPECT_EQ(now.al(), c.mode) << int(c.type);
        EXPECT_EQ(now.ah(), 80) << int(c.type);
        EXPECT_EQ(*m.Memory(machine::kBiosEquipment) & 0x30, c.equipment) << int(c.type);
    }
    const auto pc = machine::BuildPc({});
    machine::Machine& m = pc->machine();
    Call(m, 0x0001);  // 40 columns
    EXPECT_EQ(Call(m, 0x0F00).ax, 0x2801);
    EXPECT_EQ(*m.Memory(machine::kBiosColumns), 40);
    EXPECT_EQ(pc->adapter().crtc[1], 0x27);  // the CRTC shows 40 characters
    Call(m, 0x0003);
    EXPECT_EQ(Call(m, 0x0F00).ax, 0x5003);
}

TEST(VideoBios, KeepsTheCursorInTheDataAreaAndTheCrtc) {
    const auto pc = machine::BuildPc({});
    machine::Machine& m = pc->machine();
    Call(m, 0x0100, 0, 0x1A0B);     // cursor lines 0x1A to 0x0B
    Call(m, 0x0200, 0, 0, 0x1734);  // row 0x17, column 0x34
    const Registers r = Call(m, 0x0300);
    EXPECT_EQ(r.dx, 0x1734);
    EXPECT_EQ(r.cx, 0x1A0B);
    const uint16_t at = 0x17 * 80 + 0x34;
    EXPECT_EQ(pc->adapter().crtc[14], at >> 8);
    EXPECT_EQ(pc->adapter().crtc[15], at & 0xFF);
}

// What the program's adapter detection asks: the EGA information (12h,
// BL=10h) and the display combination code (1Ah), each only where the
// adapter has it.
TEST(VideoBios, AnswersTheInformationCallsOnlyOnTheAdaptersThatHaveThem) {
    struct Case {
        MachineType type;
        bool egaInfo;
        uint16_t dcc;  // BX after 1A00h; 0 when not answered
    } cases[] = {{MachineType::Vga, true, 0x0008},
                 {MachineType::Mcga, false, 0x000C},
                 {MachineType::Ega, true, 0},
                 {MachineType::Cga, false, 0},
                 {MachineType::Tandy1000, false, 0}};
    for (const Case& c : cases) {
        const auto pc = machine::BuildPc({c.type, machine::ClockMode::Virtual, {}});
        machine::Machine& m = pc->machine();
        const Registers info = Call(m, 0x1200, 0xFF10, 0xFFFF);
        EXPECT_EQ(info.bx == 0x0003 && info.cx == 0x0009, c.egaInfo) << int(c.type);
        const Registers dcc = Call(m, 0x1A00, 0xFFFF);
        EXPECT_EQ(dcc.al() == 0x1A, c.dcc != 0) << int(c.type);
        if (c.dcc) {
            EXPECT_EQ(dcc.bx, c.dcc) << int(c.type);
        }
    }
}

}  // namespace
