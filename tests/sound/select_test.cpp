// SPDX-License-Identifier: MIT
// The choice of the device at start-up: switches, port forms, autodetection,
// the console report, the patch files and the exit procedure.
#include <gtest/gtest.h>

#include <sstream>

#include "sound_fixture.h"

namespace {

using namespace sound;
using machine::MachineType;
using soundtest::From;

// Runs InitSound inside an emulated PC under many command tails, card sets and machine types, then
// compares the console text, the sound globals and the bytes that reached the ports. RunInitSound
// copies those results into a Selected while the program is still running, and the parameterized
// suite and the port-form loop judge that copy. The remaining tests drive a Pc themselves, because
// they need the writes from a given moment or a view of the exit chain. Patch files must be in the
// scratch directory before the run, since a device that loads one stops the program without it.
constexpr const char* kAuto = "Autodetecting Sound\r\n";
// The two contents differ in length, 11 against 12 bytes, and in their first byte, so a comparison
// shows which kind of file was loaded.
const std::string kAdlibPatch = soundtest::Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
const std::string kMidiPatch = soundtest::Bytes({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});

void WritePatches(const harness::ScratchDir& dir) {
    dir.Write("PAT_ADLB.DAT", kAdlibPatch);
    // The three MIDI files share one content, so the tests tell an AdLib patch from a MIDI one but
    // not one MIDI file from another.
    for (const char* f : {"PAT_GM.DAT", "PAT_MT32.DAT", "PAT_CUST.DAT"}) dir.Write(f, kMidiPatch);
}

host::SoundCards NoCards() { return host::SoundCards::None(); }
// The interface card at `port`, and no C/MS card that could share its ports.
host::SoundCards Mpu(std::optional<uint16_t> port) {
    // An empty port takes the interface card away, which is how the cases with a silent interface
    // are built.
    return host::SoundCards().Set(machine::Card::Mpu401, port).Without(machine::Card::Cms);
}

// The port is the text after "0x", so the caller supplies the padding: "0388", not "388".
std::string Report(const char* name, const char* port) {
    return std::string("Sound Card: ") + name + "\r\nBase Port: 0x" + port + "\r\n";
}

// Puts the machine ID bytes of the system ROM in place.
void SetRomId(MachineType type) {
    if (type == MachineType::Pcjr) platform::PokeByte(0xF000, 0xFFFE, 0xFD);
    if (type == MachineType::Tandy1000) {
        // Model byte 0xFF is also that of the original PC, so a Tandy 1000 needs the second byte,
        // 0x21 at FC00:0000, to be told apart.
        platform::PokeByte(0xF000, 0xFFFE, 0xFF);
        platform::PokeByte(0xFC00, 0, 0x21);
    }
}

// If InitSound stops the program, the copies after it never run and the device fields keep these
// defaults.
struct Selected {
    int exitCode = -1;
    std::string console;
    SoundDevice device = kNoSound;
    uint16_t port = 0;
    bool midiClass = false;
    std::string patch;
    std::vector<uint8_t> commands;  // written to the MIDI command port
};

// The scratch directory and the command tail are set up before Run, because InitSound reads both.
// The machine type is used twice, once to build the machine and once for its ROM bytes.
Selected RunInitSound(const std::string& tail, const host::SoundCards& cards = {},
                      MachineType type = MachineType::Vga) {
    harness::ScratchDir dir;
    WritePatches(dir);
    host::Options options;
    options.cards = cards;
    options.machine = type;
    harness::Pc pc(type, options);
    pc.SetCommandTail(tail);
    Selected out;
    out.exitCode = pc.Run([&] {
        // The ID bytes go in ahead of InitSound so that autodetection already meets them.
        SetRomId(type);
        InitSound();
        out.device = Device;
        out.port = BasePort;
        out.midiClass = MidiClass;
        // This relies on the enum order: devices from kAdlib upward have a patch, those below
        // leave the string empty. The size is passed because the data are raw bytes with no
        // terminator.
        if (Device >= kAdlib) out.patch.assign(reinterpret_cast<char*>(PatchBlock.data), PatchBlock.size);
        // InitSound only chooses the device; sound is not yet active, and SoundExit already heads
        // the exit chain.
        EXPECT_FALSE(SoundActive);
        EXPECT_EQ(platform::ExitProc, &SoundExit);
        // Index 0 takes in every write of the run. The port is a command port for MIDI devices
        // only; for the AdLib at 0x388 it is 0x389, the data port, so other devices should not be
        // judged by this field.
        out.commands = soundtest::Since{&pc.host(), 0}.To(static_cast<uint16_t>(BasePort + 1));
    });
    out.console = pc.host().console;
    return out;
}

struct SelectCase {
    const char* tail;
    host::SoundCards cards;
    MachineType type;
    // Tells whether the autodetection line is expected ahead of the report.
    bool autodetect;
    const char* name;
    const char* port;
    SoundDevice device;
    // GoogleTest finds this through argument-dependent lookup and prints the tail in messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const SelectCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }
};

class Selection : public testing::TestWithParam<SelectCase> {};

TEST_P(Selection, ReportsTheChosenDevice) {
    const SelectCase& c = GetParam();
    const Selected s = RunInitSound(c.tail, c.cards, c.type);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.console, (c.autodetect ? std::string(kAuto) : "") + Report(c.name, c.port));
    EXPECT_EQ(s.device, c.device);
    // The MIDI devices must stay together at the end of the enum for this comparison to hold.
    EXPECT_EQ(s.midiClass, c.device >= kGeneralMidi);
    if (c.device == kAdlib) {
        EXPECT_EQ(s.patch, kAdlibPatch);
    }
    if (c.device >= kGeneralMidi) {
        EXPECT_EQ(s.patch, kMidiPatch);
    }
}

const MachineType kVga = MachineType::Vga;

// GoogleTest needs unique names made of letters, digits and underscores. The machine suffix keeps
// the two Tandy/PCJr results of an empty tail apart, and the device name does the same for the two
// "/gm" cases.
std::string SelectName(const testing::TestParamInfo<SelectCase>& info) {
    const SelectCase& c = info.param;
    const std::string tail = harness::CaseName(c.tail);
    const char* on = c.type == MachineType::Pcjr        ? "_on_the_PCjr"
                     : c.type == MachineType::Tandy1000 ? "_on_the_Tandy_1000"
                                                        : "";
    return (tail.empty() ? "no_switch" : tail) + "_gives_" + harness::CaseName(c.name) + on;
}

// When several switches are given, their order on the line does not decide: "/speaker /midi /cms"
// gives Custom MIDI, which stands neither first nor last. "/auto" is not the same as no switch,
// since it reports no device and skips autodetection. A switch with an unlisted port counts as not
// given, so "/cms:230" ends in autodetection.
INSTANTIATE_TEST_SUITE_P(
    Switches, Selection,
    testing::Values(SelectCase{"", {}, kVga, true, "Adlib", "0388", kAdlib},
                    SelectCase{"/auto", {}, kVga, false, "None/AutoDetect", "0000", kNoSound},
                    SelectCase{"/speaker", {}, kVga, false, "PC Speaker", "0061", kSpeaker},
                    SelectCase{"/TandySoun", {}, kVga, false, "Tandy/PCJr", "00C0", kTandy},
                    SelectCase{"/tandysound", {}, kVga, true, "Adlib", "0388", kAdlib},  // eleven characters
                    SelectCase{"/cms", {}, kVga, false, "C/MS or Game Blaster", "0220", kCms},
                    SelectCase{"/CMS:240", {}, kVga, false, "C/MS or Game Blaster", "0240", kCms},
                    SelectCase{"/cms:230", {}, kVga, true, "Adlib", "0388", kAdlib},  // not in the list
                    SelectCase{"/adlib", {}, kVga, false, "Adlib", "0388", kAdlib},
                    SelectCase{"/gm", {}, kVga, false, "General MIDI", "0330", kGeneralMidi},
                    SelectCase{"/mt32", {}, kVga, false, "Roland MT32/SC100", "0330", kMt32},
                    SelectCase{"/midi", {}, kVga, false, "Custom MIDI", "0330", kCustomMidi},
                    SelectCase{"/gm:300", Mpu(0x300), kVga, false, "General MIDI", "0300", kGeneralMidi},
                    SelectCase{"/gm:300 /gm", {}, kVga, false, "General MIDI", "0330", kGeneralMidi},
                    SelectCase{"/adlib /gm", {}, kVga, false, "General MIDI", "0330", kGeneralMidi},
                    SelectCase{"/speaker /midi /cms", {}, kVga, false, "Custom MIDI", "0330", kCustomMidi},
                    SelectCase{"/auto /speaker", {}, kVga, false, "PC Speaker", "0061", kSpeaker},
                    // A MIDI switch whose interface does not answer: autodetection, even
                    // with a lower switch on the line.
                    SelectCase{"/gm", Mpu(std::nullopt), kVga, true, "Adlib", "0388", kAdlib},
                    SelectCase{"/adlib /mt32:332", Mpu(std::nullopt), kVga, true, "Adlib", "0388", kAdlib},
                    SelectCase{"/midi /tandysoun", NoCards(), kVga, true, "PC Speaker", "0061", kSpeaker},
                    // Autodetection without an AdLib card.
                    SelectCase{"", NoCards(), kVga, true, "PC Speaker", "0061", kSpeaker},
                    SelectCase{"", NoCards(), MachineType::Pcjr, true, "Tandy/PCJr", "00C0", kTandy},
                    SelectCase{"", NoCards(), MachineType::Tandy1000, true, "Tandy/PCJr", "00C0", kTandy}),
    SelectName);

TEST(Selection, EveryPortFormOfTheCmsAndMidiSwitches) {
    for (int value : {kCms, kGeneralMidi, kMt32, kCustomMidi}) {
        // portList counts from 1, hence the subtraction before it indexes PortList.
        const SoundDeviceRow& row = SoundDeviceTable[value];
        for (uint16_t port : PortList[row.portList - 1]) {
            // A port of 0 ends a list that is shorter than its row.
            if (port == 0) break;
            std::ostringstream digits;
            digits << std::uppercase << std::hex << port;
            // For port 0x240 the digits are "240", the tail ends in ":240" and the report shows
            // "0240". The single "0" put in front below is enough only while ports have three hex
            // digits.
            const std::string tail = std::string(row.switchText) + ":" + digits.str();
            // The MIDI devices answer only where the interface card sits.
            const Selected s = RunInitSound(tail, value == kCms ? host::SoundCards{} : Mpu(port));
            EXPECT_EQ(s.console, Report(row.name, ("0" + digits.str()).c_str())) << tail;
            EXPECT_EQ(s.port, port) << tail;
            if (value != kCms) {
                // On an MPU-401, 0xFF is the reset and 0x3F the change to UART mode. The exact
                // match also rules out any further command during the run.
                EXPECT_EQ(s.commands, std::vector<uint8_t>({0xFF, 0x3F})) << tail;
            }
        }
    }
}

TEST(Selection, GeneralAndCustomMidiSetTheBendRangeAndMt32DoesNot) {
    for (const char* tail : {"/gm", "/midi", "/mt32"}) {
        harness::ScratchDir dir;
        WritePatches(dir);
        harness::Pc pc;
        pc.SetCommandTail(tail);
        pc.Run([&] {
            const auto s = From(pc.host());
            InitSound();
            const std::vector<uint8_t> bytes = s.To(0x330);
            if (std::string(tail) == "/mt32") {
                EXPECT_TRUE(bytes.empty()) << tail;
            } else {
                // Two channels with six messages of three bytes each make 36 bytes. The assertion
                // has to stop here, as the slices below would run past a shorter vector.
                ASSERT_EQ(bytes.size(), 2u * 6u * 3u) << tail;
                // Controllers 100 and 101 at 0 select the pitch bend range, and controller 6 sets
                // it to 24 semitones. The status byte 0xB5 is sent again with each message.
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
                          std::vector<uint8_t>({0xB5, 100, 0, 0xB5, 101, 0, 0xB5, 6, 24}))
                    << tail;
                // Byte 18 is the start of the second channel's messages, after six times three
                // bytes for the first.
                EXPECT_EQ(bytes[18], 0xB6) << tail;
            }
        });
    }
}

TEST(Selection, AMissingPatchFileIsAFatalStop) {
    harness::ScratchDir dir;
    harness::Pc pc;
    pc.SetCommandTail("/adlib");
    const int code = pc.Run([] { InitSound(); });
    // 2 is the DOS number for a file that was not found.
    EXPECT_EQ(code, 2);
    EXPECT_NE(pc.host().console.find("Runtime error 002 at "), std::string::npos);
    // The patch is loaded before the report is written, so a failed load leaves no report behind.
    EXPECT_EQ(pc.host().console.find("Sound Card:"), std::string::npos);
}

TEST(Detection, AdlibTimerTestWritesAndAnswer) {
    for (bool card : {true, false}) {
        host::Options options;
        options.cards.Set(machine::Card::Adlib, card ? std::optional<uint16_t>(0) : std::nullopt);
        harness::Pc pc(MachineType::Vga, options);
        pc.Run([&] {
            // Cleared first so that the check below proves DetectAdlib sets the port itself, even
            // when no card answers.
            BasePort = 0;
            const auto s = From(pc.host());
            EXPECT_EQ(DetectAdlib(), card);
            EXPECT_EQ(BasePort, 0x388);
            // Register 4 first masks and resets the timers. With a card, timer 1 is loaded with
            // 0xFF, so it overflows after one count, is started with 0x21, and is then masked and
            // reset again. Without one, the first status read already fails and the sequence ends
            // after two writes.
            const std::vector<std::pair<uint8_t, uint8_t>> expected =
                card ? std::vector<std::pair<uint8_t, uint8_t>>{{4, 0x60}, {4, 0x80}, {2, 0xFF},
                                                                {4, 0x21}, {4, 0x60}, {4, 0x80}}
                     : std::vector<std::pair<uint8_t, uint8_t>>{{4, 0x60}, {4, 0x80}};  // the bus reads 0xFF
            EXPECT_EQ(soundtest::AdlibRegisters(s), expected) << card;
        });
    }
}

// ---- the exit procedure

uint32_t g_heapAtChainEnd = 0;
// Starts as true so that a chain which never reaches the recorder fails the test.
bool g_activeAtChainEnd = true;
// The exit chain takes a plain function that cannot capture, so the results travel in globals.
void RecordAtChainEnd() {
    g_heapAtChainEnd = platform::MemAvail();
    g_activeAtChainEnd = SoundActive;
}

struct ExitCase {
    const char* tail;
    uint16_t dataPort;  // where the silencing shows
};

TEST(SoundExit, AFatalStopSilencesTheDeviceAndFreesWhatTheUnitHolds) {
    for (const ExitCase& c : {ExitCase{"/speaker", 0x61}, ExitCase{"/gm", 0x330}, ExitCase{"/adlib", 0x389},
                              ExitCase{"/cms", 0x220}, ExitCase{"/tandysoun", 0xC0}}) {
        harness::ScratchDir dir;
        WritePatches(dir);
        harness::Pc pc;
        pc.SetCommandTail(c.tail);
        uint32_t heapBefore = 0;
        size_t stopAt = 0;
        // Both globals are reset for each case, or a broken chain could pass on the values of the
        // case before.
        g_heapAtChainEnd = 0;
        g_activeAtChainEnd = true;
        const int code = pc.Run([&] {
            // The recorder must be installed before InitSound: SoundExit is then put in front of
            // it, and the recorder sees the heap after SoundExit has freed its blocks.
            platform::ExitProc = &RecordAtChainEnd;
            heapBefore = platform::MemAvail();
            InitSound();
            StartSound();
            PlayTone(0, 440, 15, 0);
            if (MidiClass) MidiMessage3(kMidiNoteOn, 5, 69, 127);
            // Taken right before the stop, so that only the writes of the exit procedure are
            // counted as silencing.
            stopAt = pc.host().writes.size();
            platform::RunError(100, "test");
        });
        EXPECT_EQ(code, 100) << c.tail;
        EXPECT_FALSE(g_activeAtChainEnd) << c.tail;
        EXPECT_EQ(g_heapAtChainEnd, heapBefore) << c.tail;  // the chain went on after SoundExit
        const soundtest::Since after{&pc.host(), stopAt};
        EXPECT_FALSE(after.To(c.dataPort).empty()) << c.tail;
        if (std::string(c.tail) == "/speaker") {
            EXPECT_EQ(soundtest::SpeakerDivisor(pc.host()), 0) << c.tail;
        }
        if (std::string(c.tail) == "/gm") {
            // Sixteen messages of three bytes, as many as MIDI has channels.
            EXPECT_EQ(after.To(0x330).size(), 16u * 3u) << c.tail;
        }
    }
}

TEST(SoundExit, AfterAnOrderlyStopItOnlyFreesAndHandsOn) {
    harness::ScratchDir dir;
    WritePatches(dir);
    harness::Pc pc;
    pc.SetCommandTail("/adlib");
    size_t stoppedAt = 0;
    g_heapAtChainEnd = 0;
    uint32_t heapBefore = 0;
    pc.Run([&] {
        platform::ExitProc = &RecordAtChainEnd;
        heapBefore = platform::MemAvail();
        InitSound();
        StartSound();
        StopSound();
        stoppedAt = pc.host().writes.size();
    });
    // The total is read after Run, so it includes the exit chain; no change means SoundExit wrote
    // to no port.
    EXPECT_EQ(pc.host().writes.size(), stoppedAt);
    EXPECT_EQ(g_heapAtChainEnd, heapBefore);
}

}  // namespace
