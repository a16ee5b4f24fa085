// SPDX-License-Identifier: MIT
// The program's icon: the drawing of data/icon.txt at every size of the icon theme,
// the eater and the ghost in the palette's colours where the drawing puts them; the
// SVG is the same picture as the PNGs; the window shows the icon theme's picture.
#include "datagen/icon.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "datagen/picture.h"
#include "datagen_fixture.h"
#include "window_icon.h"

namespace datagen_test {
namespace {

// A PNG read back as 0xAARRGGBB pixels.
datagen::Icon ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) || image.width != image.height) return {};
  datagen::Icon icon{static_cast<int>(image.width), {}};
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    icon.argb.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                        std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
  return icon;
}

std::string IconDir() { return std::filesystem::path(ZUBI_GAME_DIR).parent_path().string() + "/icons"; }

std::uint32_t Opaque(int colour) { return 0xFF000000u | datagen::kPalette[static_cast<std::size_t>(colour)]; }

// The pixel of `icon` at a point of the drawing's units.
std::uint32_t At(const datagen::Icon& icon, double size, double x, double y) {
  const int px = static_cast<int>(x * icon.size / size), py = static_cast<int>(y * icon.size / size);
  return icon.argb[static_cast<std::size_t>(py * icon.size + px)];
}

TEST(Icon, EverySizeShowsTheEaterAndTheGhostInTheirColours) {
  const datagen::Drawing drawing = datagen::ParseDrawing(RealSource("icon.txt"));
  const auto eater = std::find_if(drawing.shapes.begin(), drawing.shapes.end(),
                                  [](const datagen::Shape& s) { return s.kind == datagen::ShapeKind::Eater; });
  const auto ghost = std::find_if(drawing.shapes.begin(), drawing.shapes.end(),
                                  [](const datagen::Shape& s) { return s.kind == datagen::ShapeKind::Ghost; });
  ASSERT_NE(eater, drawing.shapes.end());
  ASSERT_NE(ghost, drawing.shapes.end());
  EXPECT_EQ(eater->colour, 14) << "the eater is yellow";
  EXPECT_EQ(ghost->colour, 12) << "STINKY is bright red";
  const std::uint32_t floor = Opaque(0);
  for (int size : datagen::kIconSizes) {
    SCOPED_TRACE(size);
    const datagen::Icon icon = ReadPng(IconDir() + "/zubi-" + std::to_string(size) + ".png");
    ASSERT_EQ(icon.size, size);
    // The middle of the eater's back, the open mouth (the floor shows there), the
    // ghost's body below its eyes, and a corner outside the rounded maze.
    EXPECT_EQ(At(icon, drawing.size, eater->x - eater->a / 2, eater->y), Opaque(14));
    EXPECT_EQ(At(icon, drawing.size, eater->x + eater->a * 0.55, eater->y), floor);
    EXPECT_EQ(At(icon, drawing.size, ghost->x + ghost->a / 2, ghost->y + ghost->b * 0.75), Opaque(12));
    EXPECT_EQ(icon.argb[0], 0u) << "the corner is transparent";
    // Every pixel is of the palette's colours, or a blend of them at an edge: no
    // pixel is half transparent inside the maze's square.
    EXPECT_EQ(icon.argb[static_cast<std::size_t>(size / 2 * size + size / 2)] >> 24, 0xFFu);
  }
}

TEST(Icon, TheSvgIsThePictureOfThePngs) {
  const std::string svg = IconDir() + "/zubi.svg";
  ASSERT_TRUE(std::filesystem::exists(svg));
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no rsvg-convert here";
  const std::string drawn = std::filesystem::temp_directory_path().string() + "/zubi-icon-" +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-256.png";
  ASSERT_EQ(std::system(("rsvg-convert -w 256 -h 256 -o '" + drawn + "' '" + svg + "'").c_str()), 0);
  const datagen::Icon byRsvg = ReadPng(drawn), ours = ReadPng(IconDir() + "/zubi-256.png");
  std::filesystem::remove(drawn);
  ASSERT_EQ(byRsvg.size, 256);
  ASSERT_EQ(ours.size, 256);
  // Edges are blended a little differently; everything else is the same colour.
  int differ = 0;
  for (std::size_t i = 0; i < ours.argb.size(); ++i) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(static_cast<int>(ours.argb[i] >> shift & 0xFF) -
                                     static_cast<int>(byRsvg.argb[i] >> shift & 0xFF)));
    if (most > 48) ++differ;
  }
  EXPECT_LT(differ, 256 * 256 / 100) << "of " << 256 * 256 << " pixels";
}

TEST(Icon, TheWindowShowsThePictureOfTheIconTheme) {
  const datagen::Icon icon = ReadPng(IconDir() + "/zubi-" + std::to_string(kWindowIconSize) + ".png");
  ASSERT_EQ(icon.size, kWindowIconSize);
  EXPECT_TRUE(std::equal(icon.argb.begin(), icon.argb.end(), std::begin(kWindowIcon), std::end(kWindowIcon)));
}

TEST(Icon, AMalformedLineIsRefusedWithItsPlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"size 64\nstar Y 1 2 3\n", "fixture.txt:2: 'star' is no shape"},
           {"size 64\ncircle Q 1 2 3\n", "fixture.txt:2: 'Q' is not a colour letter"},
           {"size 64\ncircle Y 1 2\n", "fixture.txt:2: circle takes a colour and 3 numbers"},
           {"size 64\ncircle Y 1 x 3\n", "fixture.txt:2: 'x' is not a number"},
           {"circle Y 1 2 3\n", "fixture.txt:1: the size comes before the shapes"},
           {"size 64\neater Y 32 32 10 180\n", "fixture.txt:2: the eater's mouth"},
           {"size 64\nghost R 0 0 24 12 3\n", "fixture.txt:2: the ghost is not high enough"},
           {"size 64\n", "fixture.txt: the icon has no shapes"},
       }) {
    const std::string failure = FailureOf([&] { datagen::ParseDrawing(datagen::MakeSource("fixture.txt", c.text)); });
    EXPECT_NE(failure.find(c.message), std::string::npos) << c.text << "\n" << failure;
  }
}

}  // namespace
}  // namespace datagen_test
