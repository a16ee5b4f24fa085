// SPDX-License-Identifier: MIT
#include "machine/pc.h"

#include "machine/adapter.h"
#include "machine/gameport.h"
#include "machine/mpu401.h"
#include "machine/nmi_mask.h"
#include "machine/opl2.h"
#include "machine/pit.h"
#include "machine/renderer.h"
#include "machine/saa1099.h"
#include "machine/sn76489.h"
#include "machine/speaker.h"
#include "machine/system_bios.h"
#include "machine/video_bios.h"

namespace machine {

// How each card is made.
struct CardMakers {
    static void Adlib(Pc& pc, const PcConfig& config, uint16_t) { pc.Own<Opl2>(*pc.machine_, *pc.mixer_, config.opl); }
    static void Cms(Pc& pc, const PcConfig&, uint16_t port) {
        // Two chips, at PORT and PORT + 2.
        pc.Own<Saa1099>(*pc.machine_, *pc.mixer_, port);
        pc.Own<Saa1099>(*pc.machine_, *pc.mixer_, static_cast<uint16_t>(port + 2));
    }
    static void Tandy(Pc& pc, const PcConfig&, uint16_t) { pc.Own<Sn76489>(*pc.machine_, *pc.mixer_); }
    static void Mpu401(Pc& pc, const PcConfig&, uint16_t port) {
        pc.mpu401_ = &pc.Own<machine::Mpu401>(*pc.machine_, *pc.mixer_, port);
    }
};

const CardRow kCards[kCardCount] = {
    {Card::Adlib, "adlib", false, 0, 2, &CardMakers::Adlib},
    {Card::Cms, "cms", true, 0x220, 1, &CardMakers::Cms},
    {Card::Tandy, "tandy", false, 0, 0, &CardMakers::Tandy},
    {Card::Mpu401, "mpu401", true, 0x330, 3, &CardMakers::Mpu401},
};

const CardRow& RowOf(Card card) {
    for (const CardRow& row : kCards)
        if (row.card == card) return row;
    return kCards[0];
}

SoundCards::SoundCards() {
    for (const CardRow& row : kCards) port_[Index(row.card)] = row.defaultPort;
}

SoundCards SoundCards::None() {
    SoundCards none;
    none.port_.fill(std::nullopt);
    return none;
}

SoundCards& SoundCards::Set(Card card, std::optional<uint16_t> port) {
    port_[Index(card)] = port;
    return *this;
}

template <typename T, typename... Args>
T& Pc::Own(Args&&... args) {
    T* device = new T(std::forward<Args>(args)...);
    devices_.emplace_back(device, [](void* p) { delete static_cast<T*>(p); });
    return *device;
}

Pc::Pc(const PcConfig& config) : machine_(std::make_unique<Machine>(config.type, config.clock)) {
    Machine& m = *machine_;
    m.leavePatience = config.leavePatience;
    timer_ = &Own<Pit>(m);
    InstallSystemBios(m);
    // The display: the adapter of the machine type, the NMI mask, the video
    // BIOS and the renderer that front ends and snapshots look through.
    adapter_ = &Own<Adapter>(m, config.type);
    adapter_->MapPorts();
    Own<NmiMask>(m, config.type).MapPorts();
    Own<VideoBios>(m, *adapter_).Install();
    renderer_ = &Own<Renderer>(m, *adapter_);
    m.display = renderer_;
    // The sound: the mixer, the speaker, and the cards.
    mixer_ = &Own<Mixer>(m);
    m.mixer = mixer_;
    speaker_ = &Own<Speaker>(m, *mixer_, *timer_);
    for (uint8_t place = 0; place < kCardCount; ++place)
        for (const CardRow& row : kCards)
            if (row.made == place && config.cards.Has(row.card)) row.make(*this, config, *config.cards.Port(row.card));
    // The stick is whatever the host sets in the machine's stick state.
    gamePort_ = &Own<GamePort>(m);
}

void Pc::CloseSinks() {
    mixer_->Flush();
    mixer_->SetSink(nullptr);
    if (mpu401_) mpu401_->SetSink(nullptr);
    if (midi_) midi_->Close();
    if (audio_) audio_->Close();
    midi_.reset();
    audio_.reset();
}

Pc::~Pc() {
    // The rest of the sound is rendered while every device is still there.
    CloseSinks();
    machine_->SetHost(nullptr);
    machine_->display = nullptr;
    machine_->mixer = nullptr;
    while (!devices_.empty()) devices_.pop_back();
}

void Pc::AttachAudio(std::unique_ptr<AudioSink> sink) {
    mixer_->SetSink(sink.get());
    audio_ = std::move(sink);
}

void Pc::AttachMidi(std::unique_ptr<MidiSink> sink) {
    if (mpu401_) mpu401_->SetSink(sink.get());
    midi_ = std::move(sink);
}

std::unique_ptr<Pc> BuildPc(const PcConfig& config) { return std::make_unique<Pc>(config); }

}  // namespace machine
