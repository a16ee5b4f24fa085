// SPDX-License-Identifier: MIT
// The virtual PC: memory, the port bus with its devices, the interrupt
// vectors, the BIOS and DOS services and the clock.  It knows nothing of
// windows, terminals or sound cards of the host; it hands pictures, samples
// and MIDI bytes to sinks and takes keys and stick positions from the host.
//
// Time is counted in cycles of the interval timer's 1,193,182 Hz input clock.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/registers.h"

namespace machine {

class Mixer;

constexpr uint64_t kPitHz = 1193182;
// Emulated time that one port access takes (about one ISA bus cycle, 0.84 us).
constexpr uint64_t kIoCost = 1;

enum class MachineType { Vga, Ega, Mcga, Cga, Pcjr, Tandy1000, TandyTl, Mda };
enum class ClockMode { Real, Virtual };
// AT-class machines (EGA, VGA, MCGA): the NMI mask in port 0x70, the BIOS
// configuration table.
constexpr bool AtClass(MachineType type) {
    return type == MachineType::Ega || type == MachineType::Vga || type == MachineType::Mcga;
}

// A device on the port bus.  Each answers only the ports it is mapped to.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t In(uint16_t /*port*/) { return 0xFF; }
    virtual void Out(uint16_t port, uint8_t value) = 0;
};

// A part of the machine that follows emulated time: called after every
// delivered timer period with the current time (the mixer renders up to it).
class Clocked {
public:
    virtual ~Clocked() = default;
    virtual void Advance(uint64_t now) = 0;
};

// A picture as the display shows it: 0xRRGGBB pixels, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The display as the host's front ends see it.  The adapter installs one.
class DisplayView {
public:
    virtual ~DisplayView() = default;
    // The picture the adapter shows now, as the monitor would show it.
    virtual void Render(Picture& out) = 0;
    // The colours Render's picture has at the centres of an `across` x
    // `down` grid of equal parts of it (point (i, j) at pixel
    // ((2i + 1) w / 2 across, (2j + 1) h / 2 down)), row by row into `out`,
    // taken straight from the text page.  Points of character rows that have
    // not changed since the last Sample of the same grid are left as `out`
    // holds them.  Changed then compares with what this call saw.  By
    // default the points are taken from a whole Render.
    virtual void Sample(int across, int down, uint32_t* out);
    // Render into a picture that holds the one the last RenderChanged made:
    // only the character rows that changed since are scanned again, and
    // monitor lines `first` to `last` are those that may differ (none when
    // it answers false).  By default the whole picture is rendered.
    virtual bool RenderChanged(Picture& out, int& first, int& last);
    // Whether the picture may differ from the one of the last Render call
    // (the text page or the adapter's state changed).
    virtual bool Changed() = 0;
    // Whether the program's picture mode is set (the window is open then).
    virtual bool GraphicsActive() const = 0;
};

// The game port's view of a stick, set by the host.
struct StickState {
    bool connected = false;
    int x = 0, y = 0;     // -1000 .. 1000
    uint8_t buttons = 0;  // bit 0 button 1 ... bit 3 button 4, set while pressed
};

// What the host does for the machine.  Every hook has a harmless default.
class Host {
public:
    virtual ~Host() = default;
    // Takes host input events (keys, stick) into the machine.  Called at
    // entries into the machine, at most once per millisecond of host time,
    // and in every Idle.
    virtual void Poll() {}
    // Called at every display frame (about 70 a second of emulated time).
    virtual void Frame() {}
    // Real clock only: waits until the host's monotonic clock reads
    // `deadlineNs` or until an input event arrives, whichever is first.
    virtual void WaitUntil(uint64_t deadlineNs);
    // Console output of the program, byte by byte.
    virtual void ConsoleByte(uint8_t byte);
    // Called after each delivered timer period with the tick count.
    virtual void Tick(uint64_t /*tick*/) {}
    // The machine stops for a pause (true) and goes on (false).
    virtual void Paused(bool /*on*/) {}
    // Called for every port write (for traces).
    virtual void PortWrite(uint64_t /*tick*/, uint16_t /*port*/, uint16_t /*value*/, bool /*word*/) {}
};

// Thrown by DOS function 4Ch; caught by RunProgram.
struct ProgramExit {
    uint8_t code;
};

class Keyboard;
class Dos;

class Machine {
public:
    Machine(MachineType type, ClockMode clock);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    MachineType type() const { return type_; }
    ClockMode clock() const { return clock_; }

    // ---- memory
    uint8_t* Memory(uint32_t linear) { return memory_.get() + (linear & 0xFFFFF); }
    uint8_t* Memory(uint16_t segment, uint16_t offset) {
        return Memory((static_cast<uint32_t>(segment) << 4) + offset);
    }
    static constexpr uint32_t kMemoryBytes = 0x100000 + 0x10000;  // 1 MiB and the wrap area

    // ---- port bus
    void Map(uint16_t first, uint16_t last, PortDevice* device);
    void Unmap(PortDevice* device);
    uint8_t In(uint16_t port) {
        // A held answer needs no synchronisation: nothing falls due before
        // it runs out, and the device would answer the same.
        if (port == heldPort_ && now_ + kIoCost < heldUntil_) {
            now_ += kIoCost;
            return heldValue_;
        }
        return InSlow(port);
    }
    // A device's word, with the virtual clock or a paced real one, that port
    // `port` reads `value` at every time before `until` while no port is
    // written and no service called: such reads (a status port polled in a
    // loop) then cost a few instructions each, with the same emulated time.
    void HoldAnswer(uint16_t port, uint8_t value, uint64_t until) {
        if (!OwnTime()) return;
        heldPort_ = port;
        heldValue_ = value;
        heldUntil_ = std::min({until, nextTick_, nextFrame_});
    }
    // Of `count` reads of `port` in a row, those that the held answer gives
    // (see HoldAnswer): their bus time is added at once and their number
    // answered; 0 when the next read is not held.  A run of reads of a
    // status port then costs what one read costs.
    uint32_t ReadHeld(uint16_t port, uint32_t count) {
        if (port != heldPort_ || now_ + kIoCost >= heldUntil_) return 0;
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, (heldUntil_ - now_ - 1) / kIoCost));
        now_ += n * kIoCost;
        return n;
    }
    uint8_t HeldValue() const { return heldValue_; }
    // Whether `device` is the one that answers reads of `port`.
    bool Answers(uint16_t port, const PortDevice* device) const {
        const uint8_t i = portIndex_[port] & kIndexMask;
        return i && mappings_[i - 1].device == device;
    }
    void Out(uint16_t port, uint8_t value);
    void OutWord(uint16_t port, uint16_t value);
    // Parts advanced after every timer period, in the order they came.
    void AddClocked(Clocked* part) { clocked_.push_back(part); }

    // ---- interrupts
    using Handler = void (*)();
    Handler Vector(uint8_t n) const { return vectors_[n]; }
    void SetVector(uint8_t n, Handler h) { vectors_[n] = h; }
    // A BIOS service reached through Interrupt(vector, regs).
    using Service = std::function<void(Registers&)>;
    void SetService(uint8_t vector, Service service) { services_[vector] = std::move(service); }
    void Interrupt(uint8_t vector, Registers& regs);
    // The BIOS's own 1Ch handler: a plain return.
    static void BiosDummyHandler();

    // ---- clock
    uint64_t Now() const { return now_; }      // emulated time in timer clocks
    uint64_t Ticks() const { return ticks_; }  // timer interrupts delivered
    // The interval timer's channel 0: a reload value of 0 counts 65,536.
    // With `restart` the new period begins now (a count written after a
    // control word); otherwise it takes effect when the current one ends.
    void SetTimerDivisor(uint32_t divisor, bool restart);
    uint32_t TimerDivisor() const { return divisor_; }
    // An entry into the machine: advances the clock and delivers due timer
    // interrupts.  Cheap enough for every port access.
    void Sync() {
        // When the machine keeps its own time nothing is due before the next
        // tick or frame.
        if (OwnTime() && now_ < nextTick_ && now_ < nextFrame_) return;
        SyncSlow();
    }
    // HLT: returns after the next timer interrupt (or, with the real clock,
    // also at an input event).  Display frames are presented at the timer
    // interrupts that follow their time, so they cost no wake-up of their own.
    void Idle();
    // HLT repeated until `interrupts` timer interrupts have come or an input
    // event arrives.  The real clock sleeps once for all of them; the virtual
    // clock delivers one, as Idle does, so a run stays the same step for step.
    void IdleFor(uint16_t interrupts);
    // The wait of a DOS key read, which nothing but a key can end: with the
    // real clock the host sleeps until an input event or for up to 50 ms and
    // then delivers the timer interrupts that fell due meanwhile, one after
    // the other, as a slow machine would.  The program sees the same ticks.
    void IdleUntilInput();
    // The real clock of a run that nobody sees or hears as it happens (no
    // front end, no audio device, no MIDI port): the machine keeps time as
    // the virtual clock does, one timer interrupt a halt, and holds it back
    // to the host's at the granularity of `slotNs`: emulated time runs at
    // most a slot ahead.  A halt whose next interrupt lies in a slot the host
    // has not reached sleeps to the start of that slot, so a paced loop
    // wakes the host once a slot, not once a step, and a start that nobody
    // watches (the cards' waits, the first picture) costs no sleep.
    // A `slotNs` of 0 ends the pacing: emulated time follows the host's again
    // from where it stands (the host's clock is taken to read it now), so
    // the periods it trailed by are not delivered in a burst.
    void PaceInSlots(uint64_t slotNs);

    // ---- host side
    Host& host() { return *host_; }
    void SetHost(Host* host);
    Keyboard& keyboard() { return *keyboard_; }
    Dos& dos() { return *dos_; }
    StickState stick;
    DisplayView* display = nullptr;  // set by the adapter, if one is installed
    Mixer* mixer = nullptr;          // set by the builder: where the host turns the volume
    uint32_t leavePatience = 0;      // seconds; set by the builder from the host's PcConfig (RequestLeave)
    // Asks the program to stop as Ctrl-Break does; if it has not ended a
    // second of emulated time later, Idle ends it (see QuitForced).
    void RequestQuit();
    // Asks the program to leave as a player leaves it (the host's request:
    // the window closed, SIGTERM, SIGHUP).  From now on the keyboard gives
    // ESC whenever the program has taken every key: a game ends as ESC ends
    // it, an initials entry keeps what was typed, the title screen is left
    // and the scores are saved.  When the program takes none of these keys
    // for `leavePatience` emulated seconds (at least one tick), or has not
    // ended after ten, it is stopped at once as QuitForced stops it; a
    // second request is a RequestQuit.
    void RequestLeave();
    bool Leaving() const { return leaveDeadline_ != 0; }
    // A pause of the whole PC: the Pause key (see Keyboard::Pause) or the
    // host's hold (the window lost the input focus).  Time stands still, no
    // timer interrupt comes and the sound stops; the program is held at its
    // next entry into the machine until the pause ends.  A request to leave
    // or to stop ends it.
    void Hold(bool on) { held_ = on && !Leaving() && quitDeadline_ == 0; }
    bool Paused() const;
    bool QuitForced() const { return quitDeadline_ != 0 && ticks_ >= quitDeadline_; }

    // The machine the platform layer talks to.
    static Machine& Current() { return *current_; }
    static bool HasCurrent() { return current_ != nullptr; }
    static void SetCurrent(Machine* m) { current_ = m; }

private:
    void SyncSlow();
    uint8_t InSlow(uint16_t port);
    void DropHeldAnswer() { heldUntil_ = 0; }
    static inline Machine* current_ = nullptr;
    void DeliverTick();
    void AdvanceTo(uint64_t t);
    void Halt(uint64_t patience, uint16_t interrupts = 1);
    uint64_t HostNs() const;

    MachineType type_;
    ClockMode clock_;
    std::unique_ptr<uint8_t[]> memory_;
    struct Mapping {
        uint16_t first, last;
        PortDevice* device;
    };
    std::vector<Mapping> mappings_;
    // For every port, 1 + the index of the first mapping that answers it
    // (0: nothing does), and kShared when another mapping answers it too, so
    // that a port access costs one look-up.
    static constexpr uint8_t kShared = 0x80, kIndexMask = 0x7F;
    std::unique_ptr<uint8_t[]> portIndex_;
    void IndexPorts();
    void WriteDevices(uint16_t port, uint8_t value);
    std::vector<Clocked*> clocked_;
    std::array<Handler, 256> vectors_{};
    std::array<Service, 256> services_{};
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Dos> dos_;
    Host defaultHost_;
    Host* host_ = &defaultHost_;

    uint64_t now_ = 0;
    uint64_t ticks_ = 0;
    uint32_t divisor_ = 65536;
    uint64_t nextTick_ = 65536;
    uint64_t nextFrame_ = 0;
    uint64_t lastPollNs_ = 0;
    uint64_t startNs_ = 0;
    uint64_t quitDeadline_ = 0;
    uint64_t leaveDeadline_ = 0;  // ticks; 0: no leave under way
    uint64_t leaveLimit_ = 0;
    bool leaveKeyOut_ = false;  // an ESC of the leave waits in the keyboard
    void LeaveStep();
    bool held_ = false;
    void WaitWhilePaused();
    bool inInterrupt_ = false;
    uint64_t paceSlot_ = 0;  // timer clocks; 0: emulated time follows the host's
    uint16_t heldPort_ = 0;  // HoldAnswer's; none when heldUntil_ has passed
    uint8_t heldValue_ = 0;
    uint64_t heldUntil_ = 0;
    // The virtual clock or a paced real one: emulated time moves only by
    // port accesses and halts.
    bool OwnTime() const { return clock_ == ClockMode::Virtual || paceSlot_ != 0; }
};

// Display frames: the adapter's 70 Hz refresh in timer clocks.
constexpr uint64_t kFrameClocks = kPitHz / 70;

// Converts emulated time to host nanoseconds and back.
constexpr uint64_t ClocksToNs(uint64_t c) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(c) * 1000000000u / kPitHz);
}
constexpr uint64_t NsToClocks(uint64_t ns) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kPitHz / 1000000000u);
}
// The host's monotonic clock in nanoseconds.
uint64_t MonotonicNow();

// Runs the program's entry on this machine and answers its exit code.
int RunProgram(Machine& m, void (*entry)());

}  // namespace machine
