// SPDX-License-Identifier: MIT
// Where the sound goes: the MIDI byte file, WAV files, the synthesiser in
// the mix; and the BIOS time service beside the sound hardware.
#include <cstring>
#include <filesystem>

#include "host/output/sound_setup.h"
#include "machine/pc.h"
#include "platform/platform.h"
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

// Drives emulated machines through port writes and checks the sound that leaves them, as bytes in
// a file or as recorded samples. The file tests write into a scratch directory and read the result
// back once the sinks are closed, by CloseSinks or by the end of the machine. The mix tests record
// from a SoundPc and compare streams or levels. Each test starts from the options of Quiet() and
// changes just what it needs.
uint32_t Le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    // Goes from the last byte to the first, so the bytes 04 00 give 4. The cast keeps a char of
    // 0x80 or more from being sign-extended over the bytes already gathered.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

void SendMidi(SoundPc& pc, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc.Out(0x330, b);
}

TEST(MidiFileOutput, HoldsExactlyTheDataBytes) {
    harness::ScratchDir dir;
    host::Options o = Quiet();
    o.midi = host::MidiKind::File;
    o.midiTarget = dir.path() + "/out.raw";
    {
        SoundPc pc(o);
        pc.Out(0x331, 0xFF);  // commands and their acknowledges are not MIDI
        pc.In(0x330);
        // 0x3F puts the MPU-401 into UART mode, where bytes at the data port pass through as MIDI.
        pc.Out(0x331, 0x3F);
        pc.In(0x330);
        SendMidi(pc, {0x95, 0x45, 0x7F, 0xE5, 0x00, 0x40, 0xF0, 0x41, 0x10, 0x16, 0xF7, 0xB9, 0x7B, 0x00});
        // A reset between messages adds nothing to the file, and the two bytes after it arrive
        // without another 0x3F.
        pc.Out(0x331, 0xFF);
        SendMidi(pc, {0xC4, 0x50});
        pc.pc().devices().CloseSinks();
        SendMidi(pc, {0x90});  // after the sinks are closed nothing more is written
    }
    // The length is given because the data holds zero bytes: without it the string would end after
    // the first four.
    EXPECT_EQ(dir.Read("out.raw"), std::string("\x95\x45\x7F\xE5\x00\x40\xF0\x41\x10\x16\xF7\xB9\x7B\x00\xC4\x50", 16));
}

TEST(MidiFileOutput, EmptyWithoutAnInterface) {
    harness::ScratchDir dir;
    host::Options o = Quiet();
    o.cards.Without(machine::Card::Mpu401);
    o.midi = host::MidiKind::File;
    o.midiTarget = dir.path() + "/out.raw";
    {
        SoundPc pc(o);
        SendMidi(pc, {0x90, 0x40, 0x40});
    }
    ASSERT_TRUE(dir.Exists("out.raw"));
    EXPECT_EQ(dir.Read("out.raw"), "");
}

TEST(MidiFileOutput, MachinesComeAndGoInAnyOrder) {
    harness::ScratchDir dir;
    auto make = [&](const std::string& name) {
        host::Options o = Quiet();
        o.midi = host::MidiKind::File;
        o.midiTarget = dir.path() + "/" + name;
        auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Virtual, o.cards});
        host::AttachSound(*pc, o);
        return pc;
    };
    auto first = make("a.raw");
    auto second = make("b.raw");
    first->machine().Out(0x330, 0x90);
    second->machine().Out(0x330, 0x80);
    first.reset();  // a PC that goes closes what it took
    EXPECT_EQ(dir.Read("a.raw"), "\x90");
    second->CloseSinks();
    EXPECT_EQ(dir.Read("b.raw"), "\x80");
    // A write after closing is dropped, and neither a second close nor the destructor may change
    // the finished file.
    second->machine().Out(0x330, 0x81);
    second->CloseSinks();
    second.reset();
    EXPECT_EQ(dir.Read("b.raw"), "\x80");
}

TEST(WavOutput, HeaderDescribesTheSamplesThatFollow) {
    harness::ScratchDir dir;
    host::Options o = Quiet();
    o.audio = host::AudioKind::Wav;
    o.wavPath = dir.path() + "/out.wav";
    uint64_t frames = 0;
    {
        harness::Pc pc(machine::MachineType::Vga, o);
        pc.m().Out(0x61, 3);
        pc.m().Out(0x43, 0xB6);
        pc.m().Out(0x42, 2711 & 0xFF);
        // The timer counts at about 1193182 Hz, and 1193182 / 2711 is about 440 Hz. The low byte
        // goes first, as the mode 0xB6 asks.
        pc.m().Out(0x42, 2711 >> 8);
        RunFor(pc.m(), 0.5);
        // Read while the machine still exists; the file must hold this many frames of 4 bytes.
        frames = machine::FrameAt(pc.m().Now());
        pc.devices().CloseSinks();
    }
    const std::string wav = dir.Read("out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(wav, 16, 4), 16u);
    EXPECT_EQ(Le(wav, 20, 2), 1u);  // PCM
    EXPECT_EQ(Le(wav, 22, 2), 2u);  // stereo
    EXPECT_EQ(Le(wav, 24, 4), machine::kAudioRate);
    EXPECT_EQ(Le(wav, 28, 4), machine::kAudioRate * 4);
    EXPECT_EQ(Le(wav, 32, 2), 4u);
    EXPECT_EQ(Le(wav, 34, 2), 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Le(wav, 40, 4), wav.size() - 44);
    EXPECT_EQ(wav.size() - 44, frames * 4);  // every frame up to the end
    // The tone is in the file: 440 rising crossings a second.
    Capture c;
    // Two bytes a sample, left and right interleaved, so there are twice as many samples as
    // frames.
    c.samples.resize((wav.size() - 44) / 2);
    std::memcpy(c.samples.data(), wav.data() + 44, c.samples.size() * 2);
    // Half a second of 440 Hz gives about 220 crossings; the 2 allows for a partial period at
    // either end.
    EXPECT_NEAR(RisingCrossings(c), 440.0 * static_cast<double>(frames) / machine::kAudioRate, 2);
}

// The same port writes at the same emulated times give the same sound.
std::vector<int16_t> PlayAllChips(const host::Options& o) {
    SoundPc pc(o);
    pc.Out(0x61, 3);
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, 0x00);
    pc.Out(0x42, 0x10);
    for (uint8_t b : {0x8E, 0x0F, 0x92, 0xE4, 0xF8}) pc.Out(0xC0, b);
    for (auto [reg, value] : {std::pair{0x1C, 0x01}, {0x00, 0x99}, {0x08, 0x80}, {0x10, 0x03}, {0x14, 0x01}}) {
        pc.Out(0x221, static_cast<uint8_t>(reg));
        pc.Out(0x220, static_cast<uint8_t>(value));
    }
    for (auto [reg, value] :
         {std::pair{0x20, 0x21}, {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF2}, {0xA0, 0x25}, {0xB0, 0x35}}) {
        pc.Out(0x388, static_cast<uint8_t>(reg));
        pc.Out(0x389, static_cast<uint8_t>(value));
    }
    SendMidi(pc, {0xC0, 0x10, 0x90, 0x3C, 0x64});
    return pc.Record(0.5).samples;
}

TEST(SoundMix, VirtualClockGivesTheSameStreamEveryTime) {
    const host::Options o = Quiet();
    const std::vector<int16_t> first = PlayAllChips(o);
    EXPECT_EQ(PlayAllChips(o), first);
    // Two silent streams would be equal as well, so the first must also be loud.
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 5000);
}

TEST(SoundMix, SynthesiserPlaysTheMidiBytesIntoTheMix) {
    // The small General MIDI soundfont, named: the system's default one is
    // whichever was installed last.
    constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(kTimGm)) GTEST_SKIP() << kTimGm << " is not installed";
    host::Options o = Quiet(host::SoundCards::None().With(machine::Card::Mpu401, 0x330));
    o.midi = host::MidiKind::Synth;
    o.midiTarget = kTimGm;
    SoundPc pc(o);
    EXPECT_EQ(Peak(pc.Record(0.2)), 0);
    SendMidi(pc, {0xC3, 0x00, 0x93, 69, 100});  // piano, A4
    const Capture on = pc.Record(0.5);
    EXPECT_GT(Rms(on), 300);
    SendMidi(pc, {0x83, 69, 0});
    pc.Record(1.5);
    EXPECT_LT(Rms(pc.Record(0.2)), Rms(on) / 20);
    // Sound starts at the sample of the note on, not at the next period.
    SendMidi(pc, {0x93, 72, 127});
    const Capture again = pc.Record(0.02);
    int firstSound = -1;
    for (size_t i = 0; i < again.Frames() && firstSound < 0; ++i)
        if (std::abs(again.At(i, 0)) > 100) firstSound = static_cast<int>(i);
    EXPECT_GE(firstSound, 0);
    EXPECT_LT(firstSound, 240);  // within 5 ms
}

}  // namespace
}  // namespace soundprobe
