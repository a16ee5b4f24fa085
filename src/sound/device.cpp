// SPDX-License-Identifier: MIT
#include "sound/device.h"

#include "sound/adlib.h"
#include "sound/drivers.h"
#include "sound/midi.h"
#include "sound/music.h"
#include "support/console.h"

namespace sound {

using platform::Text;

// Chooses the run's sound device and keeps the state that the drivers read. InitSound takes the
// device from a command-line switch or, failing that, probes for an AdLib and then a Tandy and
// falls back on the speaker. It then loads the patch file if the device has one, reports the
// choice and hooks SoundExit into the exit chain. SoundExit releases what InitSound obtained and
// first stops the device if StartSound left it active.
SoundDevice Device = kNoSound;
uint16_t BasePort = 0;
bool MidiClass = false;
bool SoundActive = false;
support::DataBlock PatchBlock;
uint8_t* CmsOctaveShadow = nullptr;
SpeakerChannel SpeakerChannels[3] = {};
platform::ExitProcedure PreviousExitProc = nullptr;

void ResetSound() {
    Device = kNoSound;
    BasePort = 0;
    MidiClass = false;
    SoundActive = false;
    PatchBlock = support::DataBlock();
    CmsOctaveShadow = nullptr;
    for (SpeakerChannel& c : SpeakerChannels) c = {};
    PreviousExitProc = nullptr;
    Theme = Music{};
}

namespace {

constexpr uint8_t kAdlibTimerTestReads = 128;
constexpr uint8_t kPcjrId = 0xFD;
constexpr uint8_t kPcId = 0xFF;
constexpr uint8_t kTandyRomMark = 0x21;

// The patch file of each device, or none.
constexpr const char* PatchFileName[kDeviceCount] = {
    nullptr, nullptr, nullptr, nullptr, "PAT_ADLB", "PAT_GM", "PAT_MT32", "PAT_CUST",
};

bool HasPatchFile(SoundDevice device) { return PatchFileName[device] != nullptr; }

// The switch with a port: "/cms:240", the last three of HexText's digits.
Text SwitchWithPort(const SoundDeviceRow& row, uint16_t port) {
    Text text(row.switchText);
    text += ':';
    // HexText gives four digits, and the loop skips the first: port 0x332 becomes "0332" and the
    // switch "/mt32:332".
    const Text digits = support::HexText(port);
    for (uint8_t i = 1; i < 4; ++i) text += digits[i];
    return text;
}

}  // namespace

bool SelectDevice(SoundDevice device, uint16_t port) {
    // Both globals are set before ResetMidi, which takes no arguments. Its result decides whether
    // a MIDI choice stands; on false InitSound goes on to autodetection. Other devices are
    // accepted without a probe.
    Device = device;
    BasePort = port;
    if (device >= kGeneralMidi) return ResetMidi();
    return true;
}

bool ParseSoundSwitches() {
    // Runs from the highest device value down, so when several switches are given the highest
    // wins: "/adlib" with "/mt32" selects the MT-32.
    for (int value = kDeviceCount - 1; value >= 0; --value) {
        const SoundDevice device = static_cast<SoundDevice>(value);
        const SoundDeviceRow& row = SoundDeviceTable[value];
        if (support::SwitchGiven(row.switchText)) return SelectDevice(device, row.defaultPort);
        if (row.portList == 0) continue;
        for (uint16_t port : PortList[row.portList - 1]) {
            // Ends the C/MS list after its five ports; the MIDI list fills all twelve places and
            // has no 0.
            if (port == 0) break;
            if (support::SwitchGiven(SwitchWithPort(row, port))) return SelectDevice(device, port);
        }
    }
    Device = kNoSound;
    return false;
}

bool DetectAdlib() {
    // AdlibWrite sends to BasePort, so it must be set before the probe. InitSound overwrites it
    // afterwards, whatever the result.
    BasePort = SoundDeviceTable[kAdlib].defaultPort;
    AdlibWrite(4, 0x60);  // mask and reset both timers
    AdlibWrite(4, 0x80);  // reset the interrupt flags
    if (platform::In8(BasePort) & 0xE0) return false;
    AdlibWrite(2, 0xFF);  // timer 1 count
    AdlibWrite(4, 0x21);  // start timer 1, mask timer 2
    uint8_t status = 0;
    // The reads serve as the delay in which timer 1, loaded with 0xFF, runs over; the last status
    // read is the one judged.
    for (uint8_t i = 0; i < kAdlibTimerTestReads; ++i) status = platform::In8(BasePort);
    // 0xC0 is the interrupt flag plus the timer 1 flag, with the timer 2 flag clear.
    const bool present = (status & 0xE0) == 0xC0;
    AdlibWrite(4, 0x60);
    AdlibWrite(4, 0x80);
    return present;
}

bool DetectTandy() {
    const uint8_t id = platform::PeekByte(0xF000, 0xFFFE);
    if (id == kPcjrId) return true;
    // The id 0xFF is also that of a plain PC, so the ROM mark is needed to tell a Tandy apart.
    return id == kPcId && platform::PeekByte(0xFC00, 0) == kTandyRomMark;
}

uint8_t PatchByte(uint16_t index) { return index < PatchBlock.size ? PatchBlock.data[index] : 0; }

void InitSound() {
    SoundActive = false;
    if (!ParseSoundSwitches()) {
        support::ConsoleWrite("Autodetecting Sound\r\n");
        SoundDevice found = kSpeaker;
        if (DetectAdlib()) found = kAdlib;
        else if (DetectTandy()) found = kTandy;
        Device = found;
        BasePort = SoundDeviceTable[found].defaultPort;
    }

    // Relies on the order of SoundDevice: the MIDI devices must stay last.
    MidiClass = Device >= kGeneralMidi;
    if (Device == kGeneralMidi || Device == kCustomMidi) MidiBendRange(24);
    if (HasPatchFile(Device)) support::LoadDataFile(PatchBlock, PatchFileName[Device]);

    Text report("Sound Card: ");
    report += SoundDeviceTable[Device].name;
    report += "\r\nBase Port: 0x";
    report += support::HexText(BasePort);
    report += "\r\n";
    support::ConsoleWrite(report);

    // Must exist before StartSound, because CmsReset and CmsNote write to it.
    if (Device == kCms) CmsOctaveShadow = static_cast<uint8_t*>(platform::GetMem(kCmsShadowBytes));

    PreviousExitProc = platform::ExitProc;
    platform::ExitProc = &SoundExit;
}

void SoundExit() {
    if (SoundActive) StopSound();
    // Freed after StopSound, whose CmsReset still clears these bytes.
    if (Device == kCms) platform::FreeMem(CmsOctaveShadow, kCmsShadowBytes);
    // Every device with a patch file gives it back, the AdLib's included.
    if (HasPatchFile(Device)) support::FreeDataFile(PatchBlock);
    // Puts back the exit procedure saved by InitSound, so the chain goes on with it.
    platform::ExitProc = PreviousExitProc;
}

}  // namespace sound
