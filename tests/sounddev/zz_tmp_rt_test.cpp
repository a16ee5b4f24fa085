/*
 * Plays a speaker tone of about 440 Hz (1,193,182 / 2711) through SDL for three seconds of real
 * time, then shuts the sound down; it checks no values.
 */
#include "probe.h"
#include "host/session.h"
#include "machine/pit.h"
TEST(TmpRt, Sdl) {
    host::Options o = sounddev::Quiet();
    o.audio = host::AudioKind::Sdl;
    machine::Machine m(machine::MachineType::Vga, machine::ClockMode::Real);
    m.Add<machine::Pit>(m);
    host::InstallSound(m, o);
    m.Out(0x43, 0x34); m.Out(0x40, 0x6B); m.Out(0x40, 0x13);  // 240 Hz
    m.Out(0x61, 3); m.Out(0x43, 0xB6); m.Out(0x42, 2711 & 0xFF); m.Out(0x42, 2711 >> 8);
    const uint64_t until = m.Now() + 3 * machine::kPitHz;
    while (m.Now() < until) m.Idle();
    host::ShutdownSound();
}
