// SPDX-License-Identifier: MIT
// The MIDI messages as bytes on the data port, the MT-32 display message
// with its checksum, and the reset of the interface into UART mode.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace {

using namespace sound;
using soundtest::From;
using soundtest::UseDevice;
using Bytes = std::vector<uint8_t>;

// Checks what the MIDI layer puts on the wire and how it talks to the interface card. The message
// tests mark the write log, send one message and compare the bytes at the data port. The reset
// tests replace the card with small fake devices mapped at 0x300 and 0x301, whose status answers
// decide how far ResetMidi gets. Status is read and commands are written at the base port plus
// one, while data passes through the base port itself.
TEST(MidiMessages, ChannelMessagesAndBends) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        struct Case {
            const char* what;
            std::function<void()> send;
            Bytes bytes;
        };
        // A bend is a 14-bit value sent as two 7-bit halves, low half first: 8192 is 64 x 128, so
        // 0x00 and 0x40. In the last row 0xC7 is cut to 0xC0 and channel 0x14 to 4, which gives
        // 0xC4.
        const Case cases[] = {
            {"note on", [] { MidiMessage3(0x90, 5, 69, 127); }, {0x95, 0x45, 0x7F}},
            {"notes off", [] { MidiNotesOff(9); }, {0xB9, 0x7B, 0x00}},
            {"no bend", [] { MidiPitchBend(5, 8192); }, {0xE5, 0x00, 0x40}},
            {"lowest bend", [] { MidiPitchBend(5, 0); }, {0xE5, 0x00, 0x00}},
            {"highest bend", [] { MidiPitchBend(5, 16383); }, {0xE5, 0x7F, 0x7F}},
            {"program", [] { MidiMessage2(0xC0, 4, 80); }, {0xC4, 0x50}},
            {"status low bits and channel high bits are dropped", [] { MidiMessage2(0xC7, 0x14, 1); }, {0xC4, 0x01}},
        };
        for (const Case& c : cases) {
            const auto s = From(pc.host());
            c.send();
            EXPECT_EQ(s.To(0x330), c.bytes) << c.what;
        }
    });
}

TEST(MidiMessages, BendRangeReachesTheBentChannelsAsControlChanges) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        const auto s = From(pc.host());
        MidiBendRange(24);
        // Controllers 100 and 101 at 0 select the bend range, 6 and 38 set it to 24 semitones and
        // 0 cents, and 127 in both deselects it so that later data entry cannot change it. Every
        // pair goes out with its own status byte.
        const Bytes pairs{100, 0, 101, 0, 6, 24, 38, 0, 100, 127, 101, 127};
        Bytes expected;
        for (uint8_t channel : {5, 6})
            for (size_t i = 0; i < pairs.size(); i += 2)
                expected.insert(expected.end(), {uint8_t(0xB0 | channel), pairs[i], pairs[i + 1]});
        EXPECT_EQ(s.To(0x330), expected);
    });
}

// Builds the expected message: an eight-byte header ending in the address 0x20 0x00 0x00, the
// text, the checksum and the closing 0xF7. The text must hold at least 20 characters, since
// exactly that many are read.
Bytes DisplayMessage(const char* text, uint8_t checksum) {
    Bytes m{0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
    for (int i = 0; i < 20; ++i) m.push_back(static_cast<uint8_t>(text[i]));
    m.push_back(checksum);
    m.push_back(0xF7);
    return m;
}

TEST(MidiMessages, Mt32DisplayTextAndItsChecksum) {
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kMt32, 0x330);
        struct Case {
            const char* text;
            uint8_t checksum;
        };
        // The checksum covers the address and the text and brings their sum to a multiple of 128.
        // For the blank line that is 128 - 32 = 96, or 0x60. A sum that is already a multiple must
        // give 0, as 128 would not fit a 7-bit data byte.
        const Case cases[] = {
            {"                    ", 0x60},  // 0x20 + 20 x 0x20 = 672, 672 mod 128 = 32
            {"PP                  ", 0x00},  // the sum is a multiple of 128
            {"***  ZUBI  ZUBI  ***", 0x30},
            {"     ZUBI  ZUBI     ", 0x6C},
        };
        for (const Case& c : cases) {
            const auto s = From(pc.host());
            Mt32DisplayText(c.text);
            EXPECT_EQ(s.To(0x330), DisplayMessage(c.text, c.checksum)) << c.text;
        }
        const auto s = From(pc.host());
        Mt32DisplayText("SHORT");  // filled with blanks
        // The padding counts too: 32 + 400 for the letters + 15 x 32 = 912, which leaves 16 over
        // 128, so the checksum is 112, or 0x70.
        EXPECT_EQ(s.To(0x330), DisplayMessage("SHORT               ", 0x70));
    });
}

// An interface that acknowledges the first `acks` commands and no more.
struct FakeMpu : machine::PortDevice {
    int acks = 0;
    int pending = 0;
    int statusReads = 0;
    std::vector<uint8_t> commands;
    uint8_t In(uint16_t port) override {
        if (port == 0x301) {
            ++statusReads;
            return pending > 0 ? 0x00 : 0x80;  // ready for a byte; bit 7 clear when one waits
        }
        if (pending > 0) {
            --pending;
            return 0xFE;
        }
        return 0x00;
    }
    void Out(uint16_t port, uint8_t value) override {
        // Data bytes are ignored; only writes to the command port are recorded and can earn an
        // acknowledgement.
        if (port != 0x301) return;
        commands.push_back(value);
        if (acks > 0) {
            --acks;
            ++pending;
        }
    }
};

TEST(MidiReset, AnswersOnlyWhenResetAndUartModeAreBothAcknowledged) {
    for (int acks : {0, 1, 2}) {
        harness::Pc pc;
        FakeMpu mpu;
        mpu.acks = acks;
        pc.m().Map(0x300, 0x301, &mpu);
        bool answered = false;
        pc.Run([&] {
            UseDevice(kGeneralMidi, 0x300);
            answered = ResetMidi();
        });
        // With one acknowledgement the reset succeeds but the UART command 0x3F stays unanswered,
        // so both commands are sent and the result is still false.
        EXPECT_EQ(answered, acks == 2) << acks;
        // Reset first, and UART mode only after the reset was acknowledged.
        EXPECT_EQ(mpu.commands, acks == 0 ? Bytes{0xFF} : Bytes({0xFF, 0x3F})) << acks;
        pc.m().Unmap(&mpu);
    }
}

TEST(MidiReset, TheInterfaceCardAcknowledgesAtItsPortOnly) {
    harness::Pc pc;  // the MPU-401 at 0x330
    // Both flags start at the opposite of the expected result, so a run that never reaches the
    // calls fails.
    bool at330 = false, at300 = true;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x300);
        at300 = ResetMidi();  // no answer: gives up after its bounded reads
        UseDevice(kGeneralMidi, 0x330);
        at330 = ResetMidi();
    });
    EXPECT_FALSE(at300);
    EXPECT_TRUE(at330);
}

TEST(MidiReset, ABusyInterfaceStillGetsItsByteAfter255StatusReads) {
    struct Busy : machine::PortDevice {
        int statusReads = 0;
        uint8_t In(uint16_t port) override {
            statusReads += port == 0x301;
            // All bits set means never ready to accept a byte.
            return 0xFF;
        }
        void Out(uint16_t, uint8_t) override {}
    } busy;
    harness::Pc pc;
    pc.m().Map(0x300, 0x301, &busy);
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x300);
        const auto s = From(pc.host());
        MidiData(0x90);
        // The wait is bounded, so a card that stays busy costs 255 reads per byte instead of
        // hanging the game.
        EXPECT_EQ(busy.statusReads, 255);
        EXPECT_EQ(s.To(0x300), Bytes({0x90}));
    });
    pc.m().Unmap(&busy);
}

}  // namespace
