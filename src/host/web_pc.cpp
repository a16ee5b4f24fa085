// SPDX-License-Identifier: MIT
// The virtual PC of the web page, assembled from the same device models as
// the native host's: timer, display adapter with its BIOS and renderer, the
// speaker and the sound cards the options name, the mixer, the MIDI
// interface, the game port and the BIOS time service.  Where the sound
// goes is the page's business (web_sound.cpp).
#include "host/web.h"

#include "machine/adapter.h"
#include "machine/gameport.h"
#include "machine/mixer.h"
#include "machine/mpu401.h"
#include "machine/opl2.h"
#include "machine/pit.h"
#include "machine/renderer.h"
#include "machine/saa1099.h"
#include "machine/sn76489.h"
#include "machine/speaker.h"
#include "machine/video_bios.h"

namespace host::web {

namespace {

// BIOS data area: the time-of-day count and the midnight flag.
constexpr uint32_t kBiosTickCount = 0x46C;
constexpr uint32_t kBiosMidnight = 0x470;

// Interrupt 1Ah: 00h reads the time-of-day count, 01h sets it; 80h (the
// Tandy sound source select) and the rest change nothing.
void TimeService(machine::Machine& m, platform::Registers& r) {
    uint8_t* count = m.Memory(kBiosTickCount);
    if (r.ah() == 0x00) {
        r.dx = static_cast<uint16_t>(count[0] | count[1] << 8);
        r.cx = static_cast<uint16_t>(count[2] | count[3] << 8);
        r.SetAl(*m.Memory(kBiosMidnight));
        *m.Memory(kBiosMidnight) = 0;
    } else if (r.ah() == 0x01) {
        count[0] = static_cast<uint8_t>(r.dx);
        count[1] = static_cast<uint8_t>(r.dx >> 8);
        count[2] = static_cast<uint8_t>(r.cx);
        count[3] = static_cast<uint8_t>(r.cx >> 8);
        *m.Memory(kBiosMidnight) = 0;
    }
}

}  // namespace

PcParts BuildPc(machine::Machine& m, const Options& o) {
    PcParts parts;
    m.Add<machine::Pit>(m);
    auto& adapter = m.Add<machine::Adapter>(m, m.type());
    adapter.MapPorts();
    m.Add<machine::NmiMask>(m, m.type()).MapPorts();
    m.Add<machine::VideoBios>(m, adapter).Install();
    m.display = &m.Add<machine::Renderer>(m, adapter);

    parts.mixer = &m.Add<machine::Mixer>(m);
    m.Add<machine::Speaker>(m, *parts.mixer);
    if (o.cards.tandy) m.Add<machine::Sn76489>(m, *parts.mixer);
    if (o.cards.cms) {
        m.Add<machine::Saa1099>(m, *parts.mixer, *o.cards.cms);
        m.Add<machine::Saa1099>(m, *parts.mixer, static_cast<uint16_t>(*o.cards.cms + 2));
    }
    if (o.cards.adlib) m.Add<machine::Opl2>(m, *parts.mixer);
    if (o.cards.mpu401) parts.mpu = &m.Add<machine::Mpu401>(m, *parts.mixer, *o.cards.mpu401);
    m.SetService(0x1A, [&m](platform::Registers& r) { TimeService(m, r); });
    m.Add<machine::GamePort>(m);
    return parts;
}

}  // namespace host::web
