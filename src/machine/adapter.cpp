// SPDX-License-Identifier: MIT
#include "machine/adapter.h"

#include "machine/ports.h"

namespace machine {

// Models the registers of every display adapter behind one pair of port handlers, In and Out. The
// machine type is reduced to an adapter kind once, at construction, and that kind decides which
// ports have an effect and which register answers a question such as whether text blinks. Port
// writes store into the register arrays and call Touch where the picture may change, while the
// retrace status is computed from the machine's clock and needs no stored state.
AdapterKind AdapterKindOf(MachineType type) {
    switch (type) {
        case MachineType::Mda: return AdapterKind::Mda;
        case MachineType::Cga: return AdapterKind::Cga;
        case MachineType::Pcjr: return AdapterKind::Pcjr;
        case MachineType::Tandy1000:
        case MachineType::TandyTl: return AdapterKind::Tandy;
        case MachineType::Ega: return AdapterKind::Ega;
        case MachineType::Vga: return AdapterKind::Vga;
        case MachineType::Mcga: return AdapterKind::Mcga;
    }
    // Reached only by a value outside the enumerators; leaving out a default lets the compiler
    // warn when a new machine type is not handled.
    return AdapterKind::Cga;
}

Adapter::Adapter(Machine& m, MachineType t) : type(t), kind(AdapterKindOf(t)), m_(m) {}

// The constructor maps nothing, so the adapter answers no port until this is called; BuildPc does
// so right after adding it.
void Adapter::MapPorts() {
    if (kind == AdapterKind::Mda) m_.Map(kMonoFirst, kMonoLast, this);
    else m_.Map(kColourFirst, kColourLast, this);
}

bool Adapter::BlinkEnabled() const {
    switch (kind) {
        case AdapterKind::Pcjr: return gate[3] & 0x02;  // mode control 2, bit 1
        case AdapterKind::Ega:
        case AdapterKind::Vga: return attr[0x10] & 0x08;  // attribute mode control, bit 3
        case AdapterKind::Mcga: return mcgaBlink;
        default: return modeControl & 0x20;  // mode control, bit 5
    }
}

bool Adapter::VideoEnabled() const {
    switch (kind) {
        case AdapterKind::Pcjr: return gate[0] & 0x08;  // mode control 1, bit 3
        case AdapterKind::Ega:
        case AdapterKind::Vga: return attrIndex & 0x20;  // palette address source
        default: return modeControl & 0x08;
    }
}

// The same limit as for bit 3 in Status; the two must change together.
bool Adapter::InVerticalRetrace() const { return m_.Now() % kFrameClocks >= kFrameClocks - kRetraceClocks; }

uint8_t Adapter::Status() const {
    const uint64_t phase = m_.Now() % kFrameClocks;
    uint8_t status = 0;
    // Retrace sets bit 0 along with bit 3, as the display is also disabled then.
    if (phase >= kFrameClocks - kRetraceClocks) status |= 0x09;
    // The last fifth of each scan line counts as horizontal blanking: in a line of 100 clocks, bit
    // 0 is set from clock 80 on.
    if (phase % kLineClocks >= kLineClocks * 4 / 5) status |= 0x01;
    return status;
}

void Adapter::WriteCrtc(uint8_t value) {
    // Five bits keep the index inside the 32 registers, whatever was written to the index port.
    const uint8_t i = crtcIndex & 0x1F;
    // The VGA's protect bit keeps registers 0 to 7 (but the line compare
    // bit of register 7) as the BIOS set them.
    if (kind == AdapterKind::Vga && (crtc[0x11] & 0x80) && i <= 7) {
        // Only bit 4 gets through: with 0x1F stored, writing 0 leaves 0x0F. Register 0x11 itself
        // is not covered, so a program can lift the protection.
        if (i == 7) crtc[7] = static_cast<uint8_t>((crtc[7] & ~0x10) | (value & 0x10));
    } else {
        crtc[i] = value;
    }
    Touch();
}

uint8_t Adapter::In(uint16_t port) {
    const bool ega = kind == AdapterKind::Ega || kind == AdapterKind::Vga;
    switch (port) {
        case kMonoCrtcData:
        case kCrtcData: return crtc[crtcIndex & 0x1F];
        case kMonoStatus:
        case kStatus:
            // Reading the status has a side effect: the next write to the shared index and data
            // port is taken as an index. Programs read it first to put the toggle in a known
            // state.
            if (kind == AdapterKind::Pcjr) gateExpectsIndex = true;
            if (ega) attrExpectsIndex = true;
            return Status();
        case kAttrRead: return kind == AdapterKind::Vga ? attr[attrIndex & 0x1F] : 0xFF;
        case kSeqData: return ega ? seq[seqIndex & 7] : 0xFF;
        case kMiscRead: return kind == AdapterKind::Vga ? misc : 0xFF;
        case kGraphicsData: return ega ? graphics[graphicsIndex & 15] : 0xFF;
        default: return 0xFF;
    }
}

void Adapter::Out(uint16_t port, uint8_t value) {
    const bool ega = kind == AdapterKind::Ega || kind == AdapterKind::Vga;
    const bool cgaRegisters = kind == AdapterKind::Cga || kind == AdapterKind::Tandy || kind == AdapterKind::Mcga;
    switch (port) {
        case kMonoCrtcIndex:
        case kCrtcIndex: crtcIndex = value; return;
        case kMonoCrtcData:
        case kCrtcData: WriteCrtc(value); return;
        case kMonoModeControl:
        case kModeControl:
            // The PCjr, EGA and VGA have no CGA mode register.
            if (cgaRegisters || kind == AdapterKind::Mda) {
                modeControl = value;
                Touch();
            }
            return;
        case kColourSelect:
            if (cgaRegisters) {
                colourSelect = value;
                Touch();
            }
            return;
        case kStatus:
            if (kind == AdapterKind::Pcjr) {
                // Index and data take turns at this port: after a status read, writing 3 and then
                // 2 stores 2 in gate[3], which turns blinking on.
                if (gateExpectsIndex) {
                    gateIndex = value & 0x1F;
                } else {
                    gate[gateIndex] = value;
                    Touch();
                }
                gateExpectsIndex = !gateExpectsIndex;
            } else if (kind == AdapterKind::Tandy) {
                // No toggle here, as the data has a port of its own.
                gateIndex = value & 0x1F;
            }
            return;
        case kTandyArrayData:
            if (kind == AdapterKind::Tandy) {
                gate[gateIndex] = value;
                Touch();
            }
            return;
        case kAttrIndexData:
            if (!ega) return;
            // Six bits are kept because bit 5 is not part of the register number but switches the
            // picture on. Writing 0x10 selects the mode control and blanks the screen until an
            // index with 0x20 set is written.
            if (attrExpectsIndex) attrIndex = value & 0x3F;
            else attr[attrIndex & 0x1F] = value;
            attrExpectsIndex = !attrExpectsIndex;
            // Raised for an index write too, since its bit 5 alone can show or hide the picture.
            Touch();
            return;
        case kMiscWrite:
            if (ega) {
                misc = value;
                Touch();
            }
            return;
        case kSeqIndex:
            // Stored whole and masked at each use, so index 0x0A reaches register 2.
            if (ega) seqIndex = value;
            return;
        case kSeqData:
            if (ega) {
                seq[seqIndex & 7] = value;
                Touch();
            }
            return;
        case kGraphicsIndex:
            if (ega) graphicsIndex = value;
            return;
        case kGraphicsData:
            if (ega) graphics[graphicsIndex & 15] = value;
            return;
        default: return;
    }
}

}  // namespace machine
