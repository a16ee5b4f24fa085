// SPDX-License-Identifier: MIT
#include "machine/machine.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "machine/bios_data.h"
#include "machine/dos.h"
#include "machine/keyboard.h"

namespace machine {

namespace {

uint64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

void Host::WaitUntil(uint64_t deadlineNs) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000ull);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000ull);
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

uint64_t MonotonicNow() { return MonotonicNs(); }

void Host::ConsoleByte(uint8_t byte) { std::fputc(byte, stdout); }

bool DisplayView::RenderChanged(Picture& out, int& first, int& last) {
    Render(out);
    first = 0;
    last = out.height - 1;
    return true;
}

void DisplayView::Sample(int across, int down, uint32_t* out) {
    Picture p;
    Render(p);
    const int w = p.width, h = p.height;
    if (w <= 0 || h <= 0 || p.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        std::fill(out, out + static_cast<size_t>(across) * down, 0u);
        return;
    }
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
            out[static_cast<size_t>(j) * across + i] =
                p.pixels[static_cast<size_t>((2 * j + 1) * h / (2 * down)) * w + (2 * i + 1) * w / (2 * across)] &
                0xFFFFFF;
}

Machine::Machine(MachineType type, ClockMode clock)
    : type_(type), clock_(clock), memory_(new uint8_t[kMemoryBytes]()), portIndex_(new uint8_t[0x10000]()) {
    keyboard_ = std::make_unique<Keyboard>();
    dos_ = std::make_unique<Dos>(*this);
    vectors_.fill(&Machine::BiosDummyHandler);
    startNs_ = MonotonicNs();
    nextTick_ = divisor_;
    nextFrame_ = kFrameClocks;
}

Machine::~Machine() {
    if (current_ == this) current_ = nullptr;
}

void Machine::BiosDummyHandler() {}

void Machine::SetHost(Host* host) { host_ = host ? host : &defaultHost_; }

// ---- port bus ------------------------------------------------------------------------

void Machine::Map(uint16_t first, uint16_t last, PortDevice* device) {
    DropHeldAnswer();
    mappings_.push_back({first, last, device});
    IndexPorts();
}

void Machine::Unmap(PortDevice* device) {
    DropHeldAnswer();
    std::erase_if(mappings_, [&](const Mapping& m) { return m.device == device; });
    IndexPorts();
}

void Machine::IndexPorts() {
    std::fill(portIndex_.get(), portIndex_.get() + 0x10000, uint8_t{0});
    // Later mappings first, so that the first mapping of a port wins; a port
    // that more than one mapping answers is marked as shared.
    for (size_t i = std::min<size_t>(mappings_.size(), kIndexMask); i-- > 0;)
        for (uint32_t p = mappings_[i].first; p <= mappings_[i].last; ++p)
            portIndex_[p] = static_cast<uint8_t>((portIndex_[p] ? kShared : 0) | (i + 1));
}

uint8_t Machine::InSlow(uint16_t port) {
    now_ += kIoCost;
    Sync();
    const uint8_t i = portIndex_[port] & kIndexMask;
    return i ? mappings_[i - 1].device->In(port) : 0xFF;  // nothing drives the bus: 0xFF
}

void Machine::Out(uint16_t port, uint8_t value) {
    DropHeldAnswer();
    now_ += kIoCost;
    Sync();
    host_->PortWrite(ticks_, port, value, false);
    WriteDevices(port, value);
}

void Machine::WriteDevices(uint16_t port, uint8_t value) {
    // Every device mapped at the port sees a write (a card may share a port
    // with another for writing).
    const uint8_t i = portIndex_[port];
    if (i == 0) return;
    if (!(i & kShared)) {
        mappings_[i - 1].device->Out(port, value);
        return;
    }
    for (const Mapping& m : mappings_)
        if (port >= m.first && port <= m.last) m.device->Out(port, value);
}

void Machine::OutWord(uint16_t port, uint16_t value) {
    DropHeldAnswer();
    now_ += kIoCost;
    Sync();
    host_->PortWrite(ticks_, port, value, true);
    WriteDevices(port, static_cast<uint8_t>(value));
    WriteDevices(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// ---- interrupts ------------------------------------------------------------------------

void Machine::Interrupt(uint8_t vector, Registers& regs) {
    DropHeldAnswer();
    Sync();
    if (services_[vector]) services_[vector](regs);
}

// ---- clock ---------------------------------------------------------------------------

uint64_t Machine::HostNs() const { return MonotonicNs() - startNs_; }

void Machine::SetTimerDivisor(uint32_t divisor, bool restart) {
    DropHeldAnswer();
    divisor_ = divisor == 0 ? 65536 : divisor;
    if (restart) nextTick_ = now_ + divisor_;
}

void Machine::DeliverTick() {
    ++ticks_;
    nextTick_ += divisor_;
    // Interrupt 08h: the BIOS counts the time of day and calls 1Ch.
    uint8_t* count = Memory(kBiosTickCount);
    for (int i = 0; i < 4 && ++count[i] == 0; ++i) {
    }
    inInterrupt_ = true;
    vectors_[0x1C]();
    inInterrupt_ = false;
    for (Clocked* c : clocked_) c->Advance(now_);
    host_->Tick(ticks_);
    LeaveStep();
}

void Machine::AdvanceTo(uint64_t t) {
    if (t > now_) now_ = t;
    if (inInterrupt_) return;
    while (now_ >= nextTick_) {
        const uint64_t tickTime = nextTick_;
        const uint64_t saved = now_;
        now_ = tickTime;
        DeliverTick();
        now_ = std::max(saved, now_);
    }
    if (now_ >= nextFrame_) {
        nextFrame_ = now_ - (now_ - nextFrame_) % kFrameClocks + kFrameClocks;
        host_->Frame();
    }
}

void Machine::SyncSlow() {
    if (Paused()) WaitWhilePaused();
    if (clock_ == ClockMode::Real) {
        const uint64_t ns = HostNs();
        if (ns - lastPollNs_ >= 1000000) {
            lastPollNs_ = ns;
            host_->Poll();
        }
        const uint64_t hostClocks = NsToClocks(ns);
        // Port accesses take bus time.  A loop of them (a stick read, a
        // retrace wait, a calibration screen) may put emulated time ahead of
        // the host's; beyond a millisecond the host waits for it, so such a
        // loop runs at the pace of a real bus instead of burning the CPU.
        // Paced, emulated time may be a slot ahead (the waits of a card's
        // start cost no sleep of their own).
        const uint64_t lead = paceSlot_ ? paceSlot_ : kPitHz / 1000;
        if (now_ > hostClocks + lead && !inInterrupt_) {
            host_->WaitUntil(startNs_ + ClocksToNs(now_));
            host_->Poll();
        }
        AdvanceTo(paceSlot_ ? now_ : hostClocks);
    } else {
        AdvanceTo(now_);
    }
}

void Machine::Idle() { Halt(0); }

void Machine::IdleUntilInput() { Halt(NsToClocks(50000000)); }

void Machine::IdleFor(uint16_t interrupts) { Halt(0, interrupts); }

void Machine::PaceInSlots(uint64_t slotNs) {
    if (clock_ != ClockMode::Real) return;
    DropHeldAnswer();
    if (slotNs == 0) {
        if (paceSlot_ != 0) startNs_ = MonotonicNs() - ClocksToNs(now_);
        paceSlot_ = 0;
        return;
    }
    paceSlot_ = std::max<uint64_t>(1, NsToClocks(slotNs));
}

void Machine::Halt(uint64_t patience, uint16_t interrupts) {
    DropHeldAnswer();
    if (inInterrupt_) return;
    host_->Poll();
    if (Paused()) WaitWhilePaused();
    if (clock_ == ClockMode::Virtual) {
        AdvanceTo(nextTick_);
        return;
    }
    if (keyboard_->TakeEvent()) {
        Sync();
        return;
    }
    const uint64_t hostNow = NsToClocks(HostNs());
    if (paceSlot_) {
        // The ticks of a slot come one after the other once the host's clock
        // has reached the slot: emulated time is at most a slot ahead.
        const uint64_t slotStart = nextTick_ / paceSlot_ * paceSlot_;
        if (slotStart > hostNow) {
            host_->WaitUntil(startNs_ + ClocksToNs(slotStart));
            host_->Poll();
        }
        AdvanceTo(nextTick_);
        return;
    }
    const uint64_t due = std::max(nextTick_ + static_cast<uint64_t>(divisor_) * (interrupts - 1), hostNow + patience);
    if (hostNow < due) host_->WaitUntil(startNs_ + ClocksToNs(due));
    host_->Poll();
    lastPollNs_ = HostNs();
    AdvanceTo(NsToClocks(lastPollNs_));
}

bool Machine::Paused() const { return held_ || keyboard_->Paused(); }

void Machine::WaitWhilePaused() {
    if (inInterrupt_) return;
    const uint64_t from = MonotonicNs();
    host_->Paused(true);
    while (Paused()) {
        host_->Frame();                               // an exposed window is drawn again
        host_->WaitUntil(MonotonicNs() + 100000000);  // or the next input event
        host_->Poll();
    }
    host_->Paused(false);
    // The host's time of the pause is not the machine's.
    startNs_ += MonotonicNs() - from;
    lastPollNs_ = HostNs();
}

void Machine::RequestQuit() {
    held_ = false;
    leaveDeadline_ = 0;
    keyboard_->Break();
    if (quitDeadline_ == 0) quitDeadline_ = ticks_ + std::max<uint64_t>(1, kPitHz / divisor_);
}

namespace {
constexpr KeyCode kEsc{0x01, 0x1B};
// Timer interrupts in `seconds` at the rate of `divisor`.
uint64_t TicksIn(uint64_t seconds, uint32_t divisor) { return std::max<uint64_t>(1, seconds * kPitHz / divisor); }
}  // namespace

void Machine::RequestLeave() {
    if (Leaving() || quitDeadline_ != 0) {
        RequestQuit();
        return;
    }
    held_ = false;
    if (keyboard_->Paused()) keyboard_->Push(kEsc);  // the key that ends the pause
    leaveDeadline_ = ticks_ + TicksIn(leavePatience, divisor_);
    leaveLimit_ = ticks_ + TicksIn(10, divisor_);
    leaveKeyOut_ = false;
    LeaveStep();
}

void Machine::LeaveStep() {
    if (!Leaving()) return;
    if (keyboard_->Empty()) {
        // The program took the last ESC: it is on its way out.
        if (leaveKeyOut_) leaveDeadline_ = ticks_ + TicksIn(leavePatience, divisor_);
        keyboard_->Push(kEsc);
        leaveKeyOut_ = true;
    }
    if (ticks_ >= leaveDeadline_ || ticks_ >= leaveLimit_) {
        // The program has had its time: it is stopped at its next entry.
        RequestQuit();
        quitDeadline_ = ticks_;
    }
}

// ---- running the program -----------------------------------------------------------------

int RunProgram(Machine& m, void (*entry)()) {
    Machine* previous = Machine::HasCurrent() ? &Machine::Current() : nullptr;
    Machine::SetCurrent(&m);
    int code = 0;
    try {
        entry();
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    Machine::SetCurrent(previous);
    std::fflush(stdout);
    return code;
}

}  // namespace machine
