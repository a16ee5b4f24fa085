// SPDX-License-Identifier: MIT
// The font: FONTS.DAT's layout and size, and the checks of the program's texts.
#include "datagen/font.h"

#include "datagen/screens.h"
#include "datagen_fixture.h"

namespace datagen_test {
namespace {

// Checks the font from source text to encoded file and against the texts the program draws. The
// tests start from the real font or a tiny source, change one thing at most, and compare the
// DataError message that FailureOf returns, where "" means the step succeeded. Each test parses
// its own copy, so a changed width or flag does not reach the next.
datagen::Font RealFont() { return datagen::ParseFont(RealSource("font.txt")); }

// 1152 bytes are 128 glyphs of 8 rows (1024) followed by 128 widths.
TEST(Font, TheFileHas1152Bytes) {
  datagen::Bytes file = datagen::EncodeFont(RealFont());
  EXPECT_EQ(file.size(), 1152u);
  EXPECT_EQ(FailureOf([&] { datagen::DecodeFont(file); }), "");
}

TEST(Font, AShortFileIsRefused) {
  datagen::Bytes file(1151, 0);
  EXPECT_EQ(FailureOf([&] { datagen::DecodeFont(file); }), "FONTS.DAT is 1151 bytes, the program reads exactly 1152");
}

// Row ".#." sets bit 6, giving 0x40, and "#.#" sets bits 7 and 5, giving 0xA0. 'A' is 65, so its
// rows start at byte 520 and its width is byte 1089.
TEST(Font, AGlyphIsOneByteARowLeftmostPixelInBit7ThenItsWidth) {
  datagen::Font font = datagen::ParseFont(datagen::MakeSource("font.txt", "glyphs A\n.#.\n#.#\n###\n#.#\n#.#\n"));
  datagen::Bytes file = datagen::EncodeFont(font);
  const datagen::Bytes rows{0x40, 0xA0, 0xE0, 0xA0, 0xA0, 0, 0, 0};
  EXPECT_EQ(datagen::Bytes(file.begin() + 'A' * 8, file.begin() + 'A' * 8 + 8), rows);
  EXPECT_EQ(file[1024 + 'A'], 4);  // three columns and a blank one
}

TEST(Font, AGlyphWiderThanTheOpaqueModeIsNamed) {
  EXPECT_EQ(FailureOf([] {
              datagen::ParseFont(datagen::MakeSource("font.txt", "glyphs M\n#...#\n##.##\n#.#.#\n#...#\n#...#\n"));
            }),
            "font.txt:6: glyph 'M' (77) is 5 pixels wide; the opaque mode draws only 4");
}

TEST(Font, EveryScreenTextFitsItsPlace) {
  EXPECT_EQ(FailureOf([] { datagen::CheckScreenTexts(RealFont()); }), "");
}

TEST(Font, AMissingGlyphIsNamedWithTheTextThatNeedsIt) {
  datagen::Font font = RealFont();
  font.defined['!'] = false;
  EXPECT_EQ(FailureOf([&] { datagen::CheckScreenTexts(font); }),
            "font: glyph '!' (33) is missing, but the program draws it in initials: entry 7 \"\\EEXCELLENT!\"");
}

// Only fragments are compared, because the full extent in the message depends on the real font's
// other widths.
TEST(Font, ATextTooWideForItsPlaceIsNamed) {
  // READY! is wiped by four 8 x 8 blocks: wider letters leave it partly on the screen.
  datagen::Font font = RealFont();
  font.widths['!'] = 12;
  std::string failure = FailureOf([&] { datagen::CheckScreenTexts(font); });
  EXPECT_NE(failure.find("play: ready \"READY!\" covers x"), std::string::npos) << failure;
  EXPECT_NE(failure.find("room only from 32 to 57"), std::string::npos) << failure;
}

// From x 108, even advances start each digit on an even x, the first pixel of a cell. Eight
// advances of 6 end at 155, within the last column 159.
TEST(Font, ScoresAreEightDigitsOfAnEvenAdvance) {
  datagen::Font font = RealFont();
  for (char digit = '0'; digit <= '9'; ++digit) {
    EXPECT_EQ(font.widths[static_cast<std::size_t>(digit)] % 2, 0) << digit;
  }
  datagen::Extent score = datagen::TextExtent(font, 108, "99999999", 0);
  EXPECT_LE(score.right, 159);
}

}  // namespace
}  // namespace datagen_test
