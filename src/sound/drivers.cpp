// SPDX-License-Identifier: MIT
#include "sound/drivers.h"

#include "platform/platform.h"
#include "sound/adlib.h"
#include "sound/device.h"
#include "sound/midi.h"

namespace sound {

namespace {

// Turns tones given in hertz into port writes for the speaker, the Tandy chip, the C/MS and the
// AdLib. PlayTone picks a player by Device; the player converts the frequency to the chip's own
// units and calls the register routine. StartSound and StopSound bracket the use of the device and
// keep SoundActive in step. MIDI devices play no tones here and are only silenced. InitSound must
// have set Device, BasePort and, for the C/MS, the shadow bytes first.
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerBits = 0x03;  // timer 2 gate and speaker data
constexpr uint16_t kTandyPort = 0xC0;
constexpr uint32_t kSpeakerClock = 1193181;
constexpr uint32_t kTandyClock = 111861;
// Outside this range the C/MS and the AdLib are silenced.
constexpr uint16_t kLowestTone = 32;
// The highest frequency CmsPlay can place in octave 7: 7823 halves to 3911, 1955 and 977 and stops
// there, while 7824 would need a fourth halving and octave 8.
constexpr uint16_t kHighestTone = 7823;

// Reads the port first so that its other bits keep their values.
void SpeakerOff() { platform::Out8(kSpeakerPort, static_cast<uint8_t>(platform::In8(kSpeakerPort) & ~kSpeakerBits)); }

void SpeakerPlay(uint8_t channel, uint16_t frequency, uint16_t priority) {
    // The added 1 ranks a channel that has made a request, even one of priority 0, above a channel
    // still at its start value of 0.
    SpeakerChannels[channel] = {frequency, static_cast<uint16_t>(priority + 1)};
    // The speaker has one voice, so one channel wins. The comparison is strict, and a tie goes to
    // the lowest channel: stored priorities 3, 5, 5 choose channel 1. A silent request competes
    // too and mutes the speaker if it wins.
    uint8_t chosen = 0;
    for (uint8_t c = 1; c < kToneChannels; ++c)
        if (SpeakerChannels[c].priority > SpeakerChannels[chosen].priority) chosen = c;
    const uint16_t f = SpeakerChannels[chosen].frequency;
    // The test avoids a division by zero, and SpeakerTone takes 0 as off. For 440 Hz the divisor
    // is 2711.
    SpeakerTone(f == 0 ? 0 : static_cast<uint16_t>(kSpeakerClock / f));
}

void TandyPlay(uint8_t channel, uint16_t frequency, uint8_t volume) {
    // The chip counts attenuation, not loudness, so the volume is turned round: 15 becomes 0, the
    // loudest, and 0 becomes 15, silence.
    if (frequency > 0)
        TandyTone(channel, static_cast<uint16_t>(kTandyClock / frequency), static_cast<uint8_t>(15 - volume));
    else TandyTone(channel, 0, 15);
}

bool Unplayable(uint16_t frequency, uint8_t volume) {
    return frequency < kLowestTone || frequency > kHighestTone || volume == 0;
}

void CmsPlay(uint8_t channel, uint16_t frequency, uint8_t volume) {
    if (Unplayable(frequency, volume)) {
        CmsNote(channel, 0, 0, 0, 0);
        return;
    }
    // Doubling or halving brings f into 489 to 977, the span of octave 4, and the octave counts
    // the moves: 440 becomes 880 in octave 3.
    uint8_t octave = 4;
    uint16_t f = frequency;
    while (f < 489) {
        f = static_cast<uint16_t>(f * 2);
        --octave;
    }
    while (f > 977) {
        f = static_cast<uint16_t>(f / 2);
        ++octave;
    }
    // Spreads 489 to 977 over indices 0 to 127; 880 gives 391 * 128 / 489 = 102.
    const uint16_t index = static_cast<uint16_t>((f - 489) * 128 / 489);
    CmsNote(channel, CmsNoteTable[index], octave, volume, volume);
}

void AdlibPlay(uint8_t channel, uint16_t frequency, uint8_t volume) {
    if (Unplayable(frequency, volume)) {
        AdlibKeyOff(channel);
        return;
    }
    uint16_t fnum = static_cast<uint16_t>(2 * frequency / 3);  // at block 5 the F-number is 2/3 of the hertz
    uint8_t block = 5;
    // The F-number has ten bits. Halving it and raising the block by one keeps the pitch, apart
    // from rounding: 2000 Hz gives 1333, then 666 at block 6.
    while (fnum > 1023) {
        fnum = static_cast<uint16_t>(fnum / 2);
        ++block;
    }
    if (block > 7) {  // above 6,143 Hz: the highest tone the block field can hold
        block = 7;
        fnum = 1023;
    }
    AdlibKeyOn(channel, fnum, block);
}

void TandyStartAudio() {
    platform::Registers r;
    r.ax = 0x8003;  // select the sound chip as the audio source
    platform::Interrupt(0x1A, r);
    platform::Out8(kSpeakerPort, 0x6C);
    // Starts from a fresh register set, so nothing the first call left in r reaches the second.
    r = platform::Registers();
    r.ax = 0x8003;
    platform::Interrupt(0x1A, r);
}

}  // namespace

void PlayTone(uint8_t channel, uint16_t frequency, uint8_t volume, uint16_t priority) {
    // Also keeps SpeakerPlay's index within its channel table.
    if (channel >= kToneChannels) return;
    switch (Device) {
        case kSpeaker: SpeakerPlay(channel, frequency, priority); break;
        case kTandy: TandyPlay(channel, frequency, volume); break;
        case kCms: CmsPlay(channel, frequency, volume); break;
        case kAdlib: AdlibPlay(channel, frequency, volume); break;
        default: break;
    }
}

void SilenceAll() {
    if (MidiClass) {
        for (uint8_t channel = 0; channel < 16; ++channel) MidiNotesOff(channel);
    } else {
        // Frequency 0 is what silences here; each player turns it into its own form of off.
        for (uint8_t channel = 0; channel < kToneChannels; ++channel) PlayTone(channel, 0, 0, 0);
    }
}

void StartSound() {
    switch (Device) {
        case kTandy: TandyStartAudio(); break;
        case kCms: CmsReset(); break;
        case kAdlib: AdlibReset(); break;
        default: break;
    }
    // Follows the chip resets, because the notes it sends for the C/MS build on the octave bytes
    // CmsReset has just cleared.
    SilenceAll();
    SoundActive = true;
}

void StopSound() {
    SilenceAll();
    switch (Device) {
        case kSpeaker: SpeakerOff(); break;
        case kTandy:
            // The attenuation bytes of channels 0, 1 and 2 at 15, the same form as TandyTone's
            // last write.
            for (uint8_t b : {0x9F, 0xBF, 0xDF}) platform::Out8(kTandyPort, b);
            break;
        case kCms: CmsReset(); break;
        case kAdlib:
            // Must precede the reset: a level register of 0 means no attenuation, so the levels
            // are turned down and the keys released before everything is zeroed.
            AdlibQuiet();
            AdlibReset();
            break;
        default: break;
    }
    SoundActive = false;
}

void SpeakerTone(uint16_t divisor) {
    if (divisor == 0) {
        SpeakerOff();
        return;
    }
    platform::Out8(kSpeakerPort, static_cast<uint8_t>(platform::In8(kSpeakerPort) | kSpeakerBits));
    platform::Out8(0x43, 0xB6);  // channel 2, low then high byte, square wave, binary
    // The timer takes the low byte first, as the mode just written says: 2711 is 0x0A97 and goes
    // out as 0x97, then 0x0A.
    platform::Out8(0x42, static_cast<uint8_t>(divisor & 0xFF));
    platform::Out8(0x42, static_cast<uint8_t>(divisor >> 8));
}

void TandyTone(uint8_t channel, uint16_t divider, uint8_t attenuation) {
    const uint8_t c = static_cast<uint8_t>(channel * 0x20);
    // The ten-bit divider is split into its low four bits, sent with bit 7 set and the channel,
    // and its high six bits. Channel 1 with divider 254 and attenuation 0 sends 0xAE, 0x0F, 0xB0.
    platform::Out8(kTandyPort, static_cast<uint8_t>(0x80 | c | (divider & 0x0F)));
    platform::Out8(kTandyPort, static_cast<uint8_t>((divider >> 4) & 0x3F));
    platform::Out8(kTandyPort, static_cast<uint8_t>(0x90 | c | (attenuation & 0x0F)));
}

void CmsWrite(uint16_t chipPort, uint8_t reg, uint8_t value) {
    // The register number goes to the upper port and must come first, since it decides where the
    // value lands.
    platform::Out8(static_cast<uint16_t>(chipPort + 1), reg);
    platform::Out8(chipPort, value);
}

void CmsResetChip(uint16_t chipPort) {
    for (uint8_t reg = 0x00; reg <= 0x1F; ++reg) CmsWrite(chipPort, reg, 0);
    CmsWrite(chipPort, 0x1C, 0x02);  // reset and synchronise the generators
    CmsWrite(chipPort, 0x1C, 0x01);  // sound outputs on
}

void CmsReset() {
    CmsResetChip(BasePort);
    CmsResetChip(static_cast<uint16_t>(BasePort + 2));
    // Keeps the shadow equal to the octave registers, which the reset has just zeroed.
    for (uint8_t i = 0; i < 6; ++i) CmsOctaveShadow[i] = 0;
}

void CmsNote(uint8_t channel, uint8_t note, uint8_t octave, uint8_t left, uint8_t right) {
    const uint8_t k = channel / 2;
    uint8_t& shadow = CmsOctaveShadow[k];
    // Two channels share one octave register, so the shadow supplies the neighbour's half: with
    // 0x04 stored, octave 3 on channel 1 gives 0x34.
    if (channel % 2 == 0) shadow = static_cast<uint8_t>((shadow & 0xF0) | (octave & 0x0F));
    else shadow = static_cast<uint8_t>((shadow & 0x0F) | (octave << 4));
    CmsWrite(BasePort, static_cast<uint8_t>(0x10 + k), shadow);
    // Left volume in the low four bits, right in the high four; 0 on both sides mutes the channel.
    CmsWrite(BasePort, channel, static_cast<uint8_t>((left & 0x0F) | (right << 4)));
    CmsWrite(BasePort, static_cast<uint8_t>(0x08 + channel), note);
    // The frequency enable register: read back through the data port, the
    // channel's bit added.
    platform::Out8(static_cast<uint16_t>(BasePort + 1), 0x14);
    const uint8_t enable = platform::In8(BasePort);
    platform::Out8(BasePort, static_cast<uint8_t>(enable | (1 << channel)));
    CmsWrite(BasePort, 0x1C, 0x01);
}

}  // namespace sound
