// SPDX-License-Identifier: MIT
// The Tandy sound chip (SN76489 at 0xC0) and the C/MS card (two SAA1099).
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

// ---- SN76489 --------------------------------------------------------------------

// The three bytes that set a voice: the divider's low four bits with the
// latch, its upper six bits, the attenuation.
void TandyVoice(SoundPc& pc, int voice, uint16_t divider, uint8_t attenuation) {
    const uint8_t c = static_cast<uint8_t>(voice * 0x20);
    pc.Out(0xC0, 0x80 | c | (divider & 0x0F));
    pc.Out(0xC0, (divider >> 4) & 0x3F);
    pc.Out(0xC0, 0x90 | c | (attenuation & 0x0F));
}

struct TandyCase {
    int voice;
    uint16_t divider;
    int hertz;  // 111,861 / divider
};

class TandyTone : public ::testing::TestWithParam<TandyCase> {};

TEST_P(TandyTone, SoundsTheVoiceAtItsDivider) {
    SoundPc pc;
    TandyVoice(pc, GetParam().voice, GetParam().divider, 0);
    EXPECT_NEAR(RisingCrossings(pc.Record(1.0)), GetParam().hertz, 1);
}

void PrintTo(const TandyCase& c, std::ostream* os) { *os << "voice" << c.voice << "_divider_" << c.divider; }

INSTANTIATE_TEST_SUITE_P(Dividers, TandyTone,
                         ::testing::Values(TandyCase{0, 254, 440}, TandyCase{1, 127, 881}, TandyCase{2, 1017, 110},
                                           TandyCase{0, 0, 109},  // 0 counts 1,024
                                           TandyCase{2, 15, 7457}),
                         ::testing::PrintToStringParamName());

TEST(TandyChip, AttenuationFallsTwoDecibelsAStep) {
    int loudest = 0;
    for (uint8_t att : {0, 1, 3, 8, 14}) {
        SoundPc pc;
        TandyVoice(pc, 1, 254, att);
        const int peak = Peak(pc.Record(0.2));
        if (att == 0) loudest = peak;
        ASSERT_GT(loudest, 0);
        EXPECT_NEAR(20 * std::log10(static_cast<double>(peak) / loudest), -2.0 * att, 0.1)
            << "attenuation " << int(att);
    }
}

TEST(TandyChip, AttenuationFifteenSilencesAndVoicesAdd) {
    SoundPc pc;
    TandyVoice(pc, 0, 254, 15);
    TandyVoice(pc, 1, 254, 15);  // in phase with voice 0 from the start
    EXPECT_EQ(Peak(pc.Record(0.2)), 0);
    TandyVoice(pc, 0, 254, 0);
    const int one = Peak(pc.Record(0.2));
    TandyVoice(pc, 1, 254, 0);  // the same pitch on a second voice
    EXPECT_GT(Peak(pc.Record(0.2)), one * 3 / 2);
    // What the program writes at the end: 0x9F, 0xBF, 0xDF.
    for (uint8_t b : {0x9F, 0xBF, 0xDF}) pc.Out(0xC0, b);
    pc.Settle();
    EXPECT_EQ(Peak(pc.Record(0.2)), 0);
}

TEST(TandyChip, NoiseVoiceSounds) {
    SoundPc pc;
    pc.Out(0xC0, 0xE4);  // white noise, the fastest shift rate
    pc.Out(0xC0, 0xF0);  // attenuation 0
    const Capture c = pc.Record(0.5);
    EXPECT_GT(Rms(c), 1000);
    // Noise has no one pitch: many more sign changes than a low tone.
    EXPECT_GT(RisingCrossings(c), 500);
}

TEST(TandyChip, NoChipWithoutTheCard) {
    host::SoundCards cards;
    cards.Without(machine::Card::Tandy);
    SoundPc pc(Quiet(cards));
    TandyVoice(pc, 0, 254, 0);
    EXPECT_EQ(Peak(pc.Record(0.2)), 0);
}

// ---- C/MS (two SAA1099) --------------------------------------------------------------

void CmsWrite(SoundPc& pc, uint16_t chip, uint8_t reg, uint8_t value) {
    pc.Out(chip + 1, reg);
    pc.Out(chip, value);
}

// The program's reset of one chip: every register 0, then reset and enable.
void CmsResetChip(SoundPc& pc, uint16_t chip) {
    for (uint8_t r = 0; r < 0x20; ++r) CmsWrite(pc, chip, r, 0);
    CmsWrite(pc, chip, 0x1C, 0x02);
    CmsWrite(pc, chip, 0x1C, 0x01);
}

// One voice as the program sets it: octave, amplitude, note, then the
// frequency enable read back and changed, then sound enable.
void CmsNote(SoundPc& pc, uint16_t chip, int voice, uint8_t note, uint8_t octave, uint8_t left, uint8_t right) {
    CmsWrite(pc, chip, static_cast<uint8_t>(0x10 + voice / 2), static_cast<uint8_t>(voice & 1 ? octave << 4 : octave));
    CmsWrite(pc, chip, static_cast<uint8_t>(voice), static_cast<uint8_t>((left & 0x0F) | (right << 4)));
    CmsWrite(pc, chip, static_cast<uint8_t>(0x08 + voice), note);
    pc.Out(chip + 1, 0x14);
    const uint8_t enabled = pc.In(chip);
    pc.Out(chip, static_cast<uint8_t>(enabled | 1 << voice));
    CmsWrite(pc, chip, 0x1C, 0x01);
}

struct CmsCase {
    uint16_t chip;
    int voice;
    uint8_t note, octave;
    int hertz;  // 15,625 x 2^octave / (511 - note)
};

class CmsTone : public ::testing::TestWithParam<CmsCase> {};

TEST_P(CmsTone, SoundsTheNoteInItsOctave) {
    SoundPc pc;
    const CmsCase& t = GetParam();
    CmsResetChip(pc, 0x220);
    CmsResetChip(pc, 0x222);
    CmsNote(pc, t.chip, t.voice, t.note, t.octave, 11, 11);
    const Capture c = pc.Record(1.0);
    EXPECT_NEAR(RisingCrossings(c, 0), t.hertz, 1 + t.hertz / 500);
    EXPECT_NEAR(RisingCrossings(c, 1), t.hertz, 1 + t.hertz / 500);
}

void PrintTo(const CmsCase& c, std::ostream* os) {
    *os << "chip_" << std::hex << std::uppercase << c.chip << std::dec << "_voice" << c.voice << "_note" << int{c.note}
        << "_octave" << int{c.octave};
}

INSTANTIATE_TEST_SUITE_P(Notes, CmsTone,
                         ::testing::Values(CmsCase{0x220, 0, 227, 3, 440}, CmsCase{0x220, 1, 0, 4, 489},
                                           CmsCase{0x220, 2, 255, 4, 977}, CmsCase{0x220, 5, 102, 0, 38},
                                           CmsCase{0x220, 4, 170, 6, 2933}, CmsCase{0x222, 3, 227, 3, 440}),
                         ::testing::PrintToStringParamName());

TEST(CmsChips, AmplitudesAreLeftAndRight) {
    SoundPc pc;
    CmsResetChip(pc, 0x220);
    CmsNote(pc, 0x220, 0, 227, 3, 15, 0);
    Capture c = pc.Record(0.2);
    EXPECT_GT(Peak(c, 0), 1000);
    EXPECT_EQ(Peak(c, 1), 0);
    CmsWrite(pc, 0x220, 0x00, 0x50);  // left 0, right 5
    pc.Settle();
    c = pc.Record(0.2);
    EXPECT_EQ(Peak(c, 0), 0);
    EXPECT_GT(Peak(c, 1), 500);
}

TEST(CmsChips, FrequencyEnableReadsBackForEachVoice) {
    SoundPc pc;
    CmsResetChip(pc, 0x220);
    for (int v = 0; v < 6; ++v) CmsNote(pc, 0x220, v, 100, 2, 8, 8);
    pc.Out(0x221, 0x14);
    EXPECT_EQ(pc.In(0x220), 0x3F);
    pc.Out(0x223, 0x14);
    EXPECT_EQ(pc.In(0x222), 0x00);  // chip 1 untouched since its reset
}

TEST(CmsChips, ResetAndSoundEnableSilence) {
    SoundPc pc;
    CmsResetChip(pc, 0x220);
    CmsNote(pc, 0x220, 0, 227, 3, 11, 11);
    CmsWrite(pc, 0x220, 0x1C, 0x00);
    pc.Settle();
    EXPECT_EQ(Peak(pc.Record(0.1)), 0);
    CmsWrite(pc, 0x220, 0x1C, 0x01);
    EXPECT_GT(Peak(pc.Record(0.1)), 0);
    CmsResetChip(pc, 0x220);
    pc.Settle();
    EXPECT_EQ(Peak(pc.Record(0.1)), 0);
}

TEST(CmsChips, CardAnswersOnlyAtItsPort) {
    host::SoundCards cards;
    cards.With(machine::Card::Cms, 0x240);
    SoundPc pc(Quiet(cards));
    CmsNote(pc, 0x220, 0, 227, 3, 11, 11);
    EXPECT_EQ(Peak(pc.Record(0.1)), 0);
    CmsResetChip(pc, 0x240);
    CmsNote(pc, 0x240, 0, 227, 3, 11, 11);
    EXPECT_NEAR(RisingCrossings(pc.Record(0.5)), 220, 1);
}

}  // namespace
}  // namespace soundprobe
