// SPDX-License-Identifier: MIT
// The system BIOS: the ROM identity bytes, the configuration call
// (interrupt 15h, function C0h) and the time service (interrupt 1Ah).
#include <gtest/gtest.h>

#include "machine/bios_data.h"
#include "machine/pc.h"
#include "machine/system_bios.h"

namespace {

using machine::MachineType;
using machine::Registers;

struct MachineCase {
    MachineType type;
    uint8_t id;
    uint8_t tandy;
    bool table;
};

TEST(SystemBios, EachMachineTypeHasItsRomBytesAndConfigurationTable) {
    const MachineCase cases[] = {
        {MachineType::Vga, 0xFC, 0xFF, true},        {MachineType::Ega, 0xFC, 0xFF, true},
        {MachineType::Mcga, 0xFA, 0xFF, true},       {MachineType::Cga, 0xFE, 0xFF, false},
        {MachineType::Mda, 0xFE, 0xFF, false},       {MachineType::Pcjr, 0xFD, 0xFF, false},
        {MachineType::Tandy1000, 0xFF, 0x21, false}, {MachineType::TandyTl, 0xFF, 0x21, true},
    };
    for (const MachineCase& c : cases) {
        const auto pc = machine::BuildPc({c.type, machine::ClockMode::Virtual, {}});
        machine::Machine& m = pc->machine();
        EXPECT_EQ(*m.Memory(0xF000, 0xFFFE), c.id) << int(c.type);
        EXPECT_EQ(*m.Memory(0xFC00, 0x0000), c.tandy) << int(c.type);
        Registers r;
        r.ax = 0xC0FF;
        r.bx = 0x5A5A;
        r.es = 0xA5A5;
        m.Interrupt(0x15, r);
        EXPECT_EQ(r.carry, !c.table) << int(c.type);
        if (c.table) {
            EXPECT_EQ(r.ah(), 0x00);
            const uint8_t* table = m.Memory(r.es, r.bx);
            EXPECT_EQ(table[0] | table[1] << 8, 8);  // its length
            EXPECT_EQ(table[2], c.id);               // the model byte
            EXPECT_EQ(table[5], machine::AtClass(c.type) ? 0x70 : 0x00);
        } else {
            EXPECT_EQ(r.ah(), 0x86);
        }
    }
}

// Every byte of CX:DX goes in and comes back; the read hands over the
// midnight flag and clears it.
TEST(SystemBios, TheTimeServiceSetsAndReadsTheWholeCount) {
    const auto pc = machine::BuildPc({MachineType::Tandy1000, machine::ClockMode::Virtual, {}});
    machine::Machine& m = pc->machine();
    Registers set;
    set.ax = 0x0100;
    set.cx = 0xA512;
    set.dx = 0xC3E4;
    m.Interrupt(0x1A, set);
    EXPECT_EQ(*m.Memory(machine::kBiosTickCount + 3), 0xA5);
    *m.Memory(machine::kBiosMidnight) = 1;
    Registers get;
    m.Interrupt(0x1A, get);
    EXPECT_EQ(get.cx, 0xA512);
    EXPECT_EQ(get.dx, 0xC3E4);
    EXPECT_EQ(get.al(), 1);
    Registers again;
    m.Interrupt(0x1A, again);
    EXPECT_EQ(again.al(), 0);
    // The count goes on with the timer interrupts.
    m.Idle();
    Registers later;
    m.Interrupt(0x1A, later);
    EXPECT_EQ(later.cx, 0xA512);
    EXPECT_EQ(later.dx, 0xC3E5);
    // The sound source select leaves everything as it was.
    Registers select;
    select.ax = 0x8003;
    select.bx = 0x1234;
    const Registers before = select;
    m.Interrupt(0x1A, select);
    EXPECT_EQ(select.ax, before.ax);
    EXPECT_EQ(select.bx, before.bx);
    EXPECT_EQ(select.carry, before.carry);
}

}  // namespace
