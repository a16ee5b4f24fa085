// SPDX-License-Identifier: MIT
// The one place that builds the virtual PC: a machine of the chosen type and
// clock with every device it carries, the timer, the display adapter with
// its BIOS and renderer, the speaker and the sound cards asked for, and the
// game port.  The PC owns all of them; callers reach the ones they need
// through the typed references below.
//
// Adding a device is one file for it and one line in BuildPc; adding a sound
// card, one row of kCards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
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

class Pc;
struct PcConfig;

// The sound cards a PC may carry beside the speaker, which every PC has.
enum class Card : uint8_t { Adlib, Cms, Tandy, Mpu401 };
inline constexpr size_t kCardCount = 4;

struct CardRow {
    Card card;
    std::string_view word;  // its name in a list of cards (--cards)
    bool takesPort;         // set at a base port, named WORD:PORT; else at its own fixed ports
    uint16_t defaultPort;   // where the PC of the defaults has it (0: its fixed ports)
    uint8_t made;           // its place in the order the cards are made: a port two cards claim is the first one's
    void (*make)(Pc& pc, const PcConfig& config, uint16_t port);
};

// One row per card, in the order a list of cards names them; adding a card
// is one row here, its file and its maker in pc.cpp.
extern const CardRow kCards[kCardCount];
const CardRow& RowOf(Card card);

// The sound hardware in the machine: each card there or not, at its port.
class SoundCards {
public:
    // Every card at its default port.
    SoundCards();
    static SoundCards None();
    bool Has(Card card) const { return port_[Index(card)].has_value(); }
    // Its base port when it is there (a card at fixed ports: 0).
    std::optional<uint16_t> Port(Card card) const { return port_[Index(card)]; }
    // Puts the card in at `port` (a card at fixed ports: 0), or takes it out.
    SoundCards& Set(Card card, std::optional<uint16_t> port);
    SoundCards& With(Card card) { return Set(card, RowOf(card).defaultPort); }
    SoundCards& With(Card card, uint16_t port) { return Set(card, port); }
    SoundCards& Without(Card card) { return Set(card, std::nullopt); }

private:
    static size_t Index(Card card) { return static_cast<size_t>(card); }
    std::array<std::optional<uint16_t>, kCardCount> port_;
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
    friend struct CardMakers;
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
