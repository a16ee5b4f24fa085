// SPDX-License-Identifier: MIT
// The host's input-script parser: every line it takes reads back the same
// from its own text, ticks never go backwards, and every event reaches the
// machine.
#include <string>
#include <string_view>
#include <vector>

#include "common/fuzz_pc.h"
#include "host/run/input.h"
#include "machine/keyboard.h"

namespace {

bool SameEvent(const host::InputEvent& a, const host::InputEvent& b) {
    return a.kind == b.kind && a.key.scan == b.key.scan && a.key.ch == b.key.ch && a.x == b.x && a.y == b.y &&
           a.buttons == b.buttons;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptLine> lines;
    const auto error = host::ParseScript(text, lines);
    if (error && error->rfind("line ", 0) != 0) fuzz::Fail("a script error that names no line");
    uint64_t last = 0;
    for (const host::ScriptLine& line : lines) {
        if (line.tick < last) fuzz::Fail("the parsed ticks go backwards");
        last = line.tick;
        const std::string again = host::EventText(line.event);
        const auto back = host::ParseEvent(again);
        if (!back || !SameEvent(*back, line.event)) fuzz::Fail("an event does not read back from its own text");
    }
    // One machine for the whole run: its keyboard and stick only take events.
    static machine::Machine m(machine::MachineType::Vga, machine::ClockMode::Virtual);
    for (const host::ScriptLine& line : lines) {
        host::Deliver(m, line.event);
        while (m.keyboard().TakeBreak()) {
        }
    }
    return 0;
}
