// SPDX-License-Identifier: MIT
// The theme's compiler and checks, and the patch files.
#include "datagen/theme.h"

#include "datagen/patches.h"
#include "datagen_fixture.h"

namespace datagen_test {
namespace {

// Checks how the theme's text becomes track events and file bytes, and how named patch values
// become Adlib register bytes and MIDI program tables. Small sources with hand-worked bytes fix
// the layouts, the real files must pass the checks, and broken sources must fail with the exact
// text. The two halves meet in CheckInstrument: an instrument number that a theme track names
// needs a program in the MIDI tables.
datagen::Theme ThemeFrom(const std::string& text) {
  return datagen::ParseTheme(datagen::MakeSource("data/theme.txt", text));
}

TEST(Theme, EventsCompileToTheFileLayout) {
  datagen::Theme theme = ThemeFrom(
      "tempo 100\n"
      "track lead channel 0 instrument 2\n"
      "  v10 C4/3 E4/0 G4/1 | r/70 end\n");
  // The 10 counts the bytes from 0x8A through the closing 0x00. A note is two bytes, 0x40 plus its
  // rows and then its note number, so C4/3 gives 0x43, 60. Six bits are left for the rows, hence
  // 63 as the longest note and the split of the long rest.
  const datagen::Bytes expected{
      1,    100,             // one track, tempo 100
      9,    2,    10,   0,   // played channel 0 is stored as 9; instrument 2; 10 event bytes
      0x8A,                  // volume 10
      0x43, 60,   0x40, 64,  // C4 for 3 rows, E4 starting in the same row as ...
      0x41, 67,              // ... G4, one row
      0x3F, 0x07,            // 70 rows of rest: 63 and 7
      0x00,                  // end
  };
  EXPECT_EQ(datagen::EncodeTheme(theme), expected);
  // 3 + 0 + 1 + 70: E4/0 adds no time, so G4 starts in the same row.
  EXPECT_EQ(theme.tracks[0].rows, 74);
}

TEST(Theme, TheRealThemeIsAShortTuneOnThreeToneChannels) {
  datagen::Theme theme = datagen::ParseTheme(RealSource("theme.txt"));
  EXPECT_EQ(FailureOf([&] { datagen::CheckTheme(theme); }), "");
  EXPECT_EQ(theme.tracks.size(), 3u);
  EXPECT_GE(datagen::ThemeSeconds(theme), 4.0);
  EXPECT_LE(datagen::ThemeSeconds(theme), 8.0);
  for (const auto& track : theme.tracks) EXPECT_EQ(track.events.back(), 0x00) << track.name;
}

struct BrokenTheme {
  const char* name;
  const char* text;
  const char* message;
};
void PrintTo(const BrokenTheme& c, std::ostream* os) { *os << c.name; }

class BrokenThemes : public testing::TestWithParam<BrokenTheme> {};

TEST_P(BrokenThemes, FailNamingTheTrack) {
  std::string failure = FailureOf([&] { datagen::CheckTheme(ThemeFrom(GetParam().text)); });
  EXPECT_EQ(failure, GetParam().message);
}

// A missing end is reported where the track is cut off, at the next track's header or at the last
// line of the file; the line in brackets is where the track began. G2 is 43 because C4 is 60: two
// octaves down is 36, and G lies 7 above that, two short of A2.
const BrokenTheme kBrokenThemes[] = {
    {"no_end_before_the_next_track",
     "tempo 90\ntrack bass channel 1 instrument 1\n  C3/2\ntrack lead channel 0 instrument 0\n  C5/2 end\n",
     "data/theme.txt:4: track 'bass' (line 2) has no end event"},
    {"no_end_at_the_end_of_the_file", "tempo 90\ntrack lead channel 0 instrument 0\n  C5/2 r/2\n",
     "data/theme.txt:3: track 'lead' (line 2) has no end event"},
    {"a_fourth_channel", "tempo 90\ntrack drums channel 3 instrument 0\n  C5/2 end\n",
     "data/theme.txt:2: track 'drums' plays on channel 3; the tone devices have channels 0, 1 and 2 only"},
    {"a_note_too_low", "tempo 90\ntrack bass channel 2 instrument 1\n  G2/2 end\n",
     "data/theme.txt:2: track 'bass' plays note 43, outside the range every tone device can sound (45, A2, to "
     "108, C8)"},
    {"a_note_too_long", "tempo 90\ntrack lead channel 0 instrument 0\n  C5/64 end\n",
     "data/theme.txt:3: note C5 lasts 64 rows; at most 63"},
    {"events_after_the_end", "tempo 90\ntrack lead channel 0 instrument 0\n  end C5/2\n",
     "data/theme.txt:3: track 'lead' has events after its end"},
    {"no_tempo", "track lead channel 0 instrument 0\n  end\n", "data/theme.txt:1: the theme names no tempo"},
};

INSTANTIATE_TEST_SUITE_P(Theme, BrokenThemes, testing::ValuesIn(kBrokenThemes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Patches, NamedValuesBecomeTheAdlibInstrumentBytes) {
  datagen::Patches patches = datagen::ParsePatches(datagen::MakeSource(
      "patches.txt",
      "[adlib]\n"
      "modulator.sustain = 1\nmodulator.multiple = 2\nmodulator.ksl = 1\nmodulator.level = 26\n"
      "modulator.attack = 15\nmodulator.decay = 4\nmodulator.sustainlevel = 3\nmodulator.release = 6\n"
      "carrier.tremolo = 1\ncarrier.multiple = 1\ncarrier.level = 2\ncarrier.attack = 14\ncarrier.decay = 3\n"
      "carrier.sustainlevel = 2\ncarrier.release = 7\ncarrier.wave = 1\n"
      "feedback = 4\nconnection = additive\n"
      "[gm]\ninstrument0 = 80\neat = 38\nsiren = 79\nextralife = 81\n"
      "[mt32]\ninstrument0 = 47\neat = 28\nsiren = 108\nextralife = 47\n"
      "[custom]\ninstrument0 = 80\neat = 38\nsiren = 79\nextralife = 81\n"));
  // 0x20 0x23 0x40 0x43 0x60 0x63 0x80 0x83 0xE0 0xE3 0xC0
  const datagen::Bytes adlib{0x22, 0x81, 0x5A, 0x02, 0xF4, 0xE3, 0x36, 0x27, 0x00, 0x01, 0x09};
  // Fields share bytes: modulator.ksl 1 above level 26 makes 0x40 + 0x1A = 0x5A, attack 15 and
  // decay 4 make 0xF4, and feedback 4 shifted left by one plus the additive bit makes 0x09. Values
  // the source leaves out, such as modulator.wave, come out as 0.
  EXPECT_EQ(patches.adlib, adlib);
  // instrument0 fills byte 0, and eat, siren and extralife fill bytes 9 to 11; the bytes nobody
  // names are 0.
  const datagen::Bytes gm{80, 0, 0, 0, 0, 0, 0, 0, 0, 38, 79, 81};
  EXPECT_EQ(datagen::EncodeMidiTable(patches.midi.at("gm")), gm);
}

TEST(Patches, TheRealPatchFilesHoldEveryInstrumentOfTheTheme) {
  datagen::Patches patches = datagen::ParsePatches(RealSource("patches.txt"));
  datagen::Theme theme = datagen::ParseTheme(RealSource("theme.txt"));
  for (const auto& track : theme.tracks) {
    EXPECT_EQ(FailureOf([&] { datagen::CheckInstrument(patches, track.instrument, track.name); }), "");
  }
  EXPECT_EQ(patches.adlib.size(), 11u);
  for (const char* set : {"gm", "mt32", "custom"}) {
    EXPECT_GE(datagen::EncodeMidiTable(patches.midi.at(set)).size(), 12u) << set;
  }
}

TEST(Patches, AnInstrumentTheMidiTablesLackIsNamed) {
  datagen::Patches patches = datagen::ParsePatches(RealSource("patches.txt"));
  EXPECT_EQ(FailureOf([&] { datagen::CheckInstrument(patches, 5, "lead"); }),
            "data/patches.txt: [custom] has no program for instrument 5, which theme track 'lead' names");
}

TEST(Patches, AByteGivenTwiceIsNamed) {
  EXPECT_EQ(FailureOf([] {
              datagen::ParsePatches(datagen::MakeSource("patches.txt", "[adlib]\n[gm]\ninstrument9 = 1\neat = 2\n"));
            }),
            "patches.txt:4: [gm] patch byte 9 is given twice");
}

}  // namespace
}  // namespace datagen_test
