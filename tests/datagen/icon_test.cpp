// SPDX-License-Identifier: MIT
// The program's icon: the eater of the real sprite sheet at every size of the icon
// theme, each of its pixels a square of whole pixels in the palette's colour; and the
// window shows the same picture.
#include "datagen/icon.h"

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <set>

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
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA)) << path << ": stored as RGBA";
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

TEST(Icon, EverySizeIsTheEaterInWholeSquaresOfItsOwnColour) {
  const datagen::PictureSheet sprites = datagen::ParsePictureSheet(RealSource("sprites.txt"));
  const datagen::Tile& eater = sprites.numbered.at(datagen::kIconTile);
  for (int size : datagen::kIconSizes) {
    SCOPED_TRACE(size);
    const datagen::Icon icon = ReadPng(IconDir() + "/zubi-" + std::to_string(size) + ".png");
    ASSERT_EQ(icon.size, size);
    // Every picture pixel at the centre of its square, and the square all of one colour.
    const int scale = size / 5, offset = (size - 5 * scale) / 2;
    EXPECT_GE(scale, 3);
    std::set<std::pair<int, int>> covered;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 5; ++col) {
        const int colour = eater.pixel[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        const std::uint32_t want = colour == datagen::kTransparent ? 0 : 0xFF000000u | datagen::kPalette[colour];
        for (int y = offset + row * scale; y < offset + (row + 1) * scale; ++y)
          for (int x = offset + col * scale; x < offset + (col + 1) * scale; ++x) {
            ASSERT_EQ(icon.argb[static_cast<std::size_t>(y * size + x)], want) << x << "," << y;
            covered.insert({x, y});
          }
      }
    }
    // Outside the picture: nothing but transparency, at most one pixel to the right and below.
    EXPECT_LE(size - 5 * scale - offset, offset + 1);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (!covered.count({x, y})) {
          ASSERT_EQ(icon.argb[static_cast<std::size_t>(y * size + x)], 0u) << x << "," << y;
        }
  }
}

TEST(Icon, TheWindowShowsThePictureOfTheIconTheme) {
  const datagen::Icon icon = ReadPng(IconDir() + "/zubi-" + std::to_string(kWindowIconSize) + ".png");
  ASSERT_EQ(icon.size, kWindowIconSize);
  EXPECT_TRUE(std::equal(icon.argb.begin(), icon.argb.end(), std::begin(kWindowIcon), std::end(kWindowIcon)));
}

TEST(Icon, ASheetWithoutTheEaterIsRefused) {
  const datagen::PictureSheet sheet = datagen::ParsePictureSheet(
      datagen::MakeSource("fixture.txt", "size 5\ntiles 0\nYYYYY\nYYYYY\nYYYYY\nYYYYY\nYYYYY\n"));
  EXPECT_NE(FailureOf([&] { datagen::DrawIcon(sheet, 16); }).find("eater"), std::string::npos);
}

}  // namespace
}  // namespace datagen_test
