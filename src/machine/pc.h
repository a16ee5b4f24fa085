// SPDX-License-Identifier: MIT
// The one place that builds the virtual PC: a machine of the chosen type and
// clock with every device it carries, the timer, the display adapter with
// its BIOS and renderer, the speaker and the sound cards asked for, and the
// game port.  The PC owns all of them; callers reach the ones they need
// through the typed references below.
//
// Adding a device is one file for it and one line in BuildPc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "machine/midi.h"
#include "machine/mixer.h"
#include "machine/opl2.h"

namespace machine {

class Adapter;
class GamePort;
class Mpu401;
class Pit;
class Renderer;
class Speaker;

// The sound hardware in the machine beside the speaker, which every PC has.
struct SoundCards {
    bool adlib = true;
    bool tandy = true;
    std::optional<uint16_t> cms = 0x220;     // base port, or none
    std::optional<uint16_t> mpu401 = 0x330;  // base port, or none
};

struct PcConfig {
    MachineType type = MachineType::Vga;
    ClockMode clock = ClockMode::Virtual;
    SoundCards cards;
    OplEmulator opl = OplEmulator::Accurate;  // the AdLib's sound
    // How long a program asked to leave may take no ESC before it is
    // stopped (Machine::RequestLeave), in emulated seconds.
    uint32_t leavePatience = 0;
};

class Pc {
public:
    explicit Pc(const PcConfig& config);
    // Hands the last sound to the sinks, closes them, then frees the devices
    // and last the machine.
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Machine& machine() { return *machine_; }
    Pit& timer() { return *timer_; }
    Adapter& adapter() { return *adapter_; }
    Renderer& renderer() { return *renderer_; }
    Mixer& mixer() { return *mixer_; }
    Speaker& speaker() { return *speaker_; }
    GamePort& gamePort() { return *gamePort_; }
    // The MIDI interface, when the cards hold one.
    Mpu401* mpu401() { return mpu401_; }

    // Where the sound goes.  The PC keeps each sink until it goes itself;
    // a MIDI sink is kept (and closed at the end) even without an interface.
    void AttachAudio(std::unique_ptr<AudioSink> sink);
    void AttachMidi(std::unique_ptr<MidiSink> sink);
    AudioSink* audio() { return audio_.get(); }
    MidiSink* midi() { return midi_.get(); }
    // Renders the rest of the sound into the sinks and closes them; nothing
    // reaches them after it.  The PC does it when it goes; once is enough.
    void CloseSinks();

private:
    template <typename T, typename... Args>
    T& Own(Args&&... args);

    std::unique_ptr<Machine> machine_;
    // Every device, in the order it was made; freed in the reverse order.
    std::vector<std::unique_ptr<void, void (*)(void*)>> devices_;
    Pit* timer_ = nullptr;
    Adapter* adapter_ = nullptr;
    Renderer* renderer_ = nullptr;
    Mixer* mixer_ = nullptr;
    Speaker* speaker_ = nullptr;
    GamePort* gamePort_ = nullptr;
    Mpu401* mpu401_ = nullptr;
    std::unique_ptr<AudioSink> audio_;
    std::unique_ptr<MidiSink> midi_;
};

std::unique_ptr<Pc> BuildPc(const PcConfig& config);

}  // namespace machine
