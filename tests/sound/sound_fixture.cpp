// SPDX-License-Identifier: MIT
#include "sound_fixture.h"

namespace soundtest {

namespace {
// Static storage, because the sound unit keeps bare pointers to the shadow and the patch after the
// helper has returned.
uint8_t g_shadow[sound::kCmsShadowBytes];
std::vector<uint8_t> g_patch;
}  // namespace

void UseDevice(sound::SoundDevice device, uint16_t port) {
    sound::Device = device;
    sound::BasePort = port;
    sound::MidiClass = device >= sound::kGeneralMidi;
    // Set directly, without port writes, heap use or a hook in the exit chain, so a test starts
    // with a clean write list.
    sound::SoundActive = false;
    for (auto& c : sound::SpeakerChannels) c = {0, 0};
    for (auto& b : g_shadow) b = 0;
    sound::CmsOctaveShadow = g_shadow;
    UsePatch({});
}

void UsePatch(const std::vector<uint8_t>& bytes) {
    // The assignment may move the vector's storage, so the pointers are taken after it and those
    // from an earlier call are no longer valid.
    g_patch = bytes;
    sound::PatchBlock.data = g_patch.data();
    sound::PatchBlock.size = static_cast<uint16_t>(g_patch.size());
    sound::PatchBlock.end = g_patch.data() + g_patch.size();
}

std::vector<uint8_t> Since::To(uint16_t port) const {
    std::vector<uint8_t> out;
    for (size_t i = from; i < writes().size(); ++i)
        if (writes()[i].port == port) out.push_back(static_cast<uint8_t>(writes()[i].value));
    return out;
}

std::vector<std::pair<uint8_t, uint8_t>> Since::Registers(uint16_t indexPort, uint16_t dataPort) const {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    // No register chosen yet; data written before the first index is left out. The index then
    // holds: 4 followed by 0x60 and 0x80 gives (4, 0x60) and (4, 0x80).
    int reg = -1;
    for (size_t i = from; i < writes().size(); ++i) {
        const auto& w = writes()[i];
        if (w.port == indexPort) {
            reg = w.value;
        } else if (w.port == dataPort && reg >= 0) {
            out.emplace_back(static_cast<uint8_t>(reg), static_cast<uint8_t>(w.value));
        }
    }
    return out;
}

uint16_t SpeakerDivisor(const harness::TestHost& host) {
    bool on = false;
    uint16_t divisor = 0;
    bool low = true;
    for (const auto& w : host.writes) {
        if (w.port == 0x61) on = (w.value & 3) == 3;
        // A control word for channel 2 makes the next byte the low one again. The divisor 2711,
        // 0x0A97, arrives as 0x97 and then 0x0A.
        if (w.port == 0x43 && (w.value & 0xC0) == 0x80) low = true;
        if (w.port == 0x42) {
            divisor = low ? static_cast<uint16_t>((divisor & 0xFF00) | w.value)
                          : static_cast<uint16_t>((divisor & 0x00FF) | (w.value << 8));
            low = !low;
        }
    }
    return on ? divisor : 0;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

}  // namespace soundtest
