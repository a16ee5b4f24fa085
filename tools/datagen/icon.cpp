// SPDX-License-Identifier: MIT
#include "datagen/icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>

#include "datagen/picture.h"
#include "datagen/tiles.h"

namespace datagen {

namespace {

// std::stod stops at the first character it cannot use, so the count of used characters must match
// the whole word: "12px" uses 2 of 4 and fails. Words such as "nan" and "inf" do parse, and the
// std::isfinite test turns them away.
double ParseNumber(const Source& source, std::size_t line, const std::string& word) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || !std::isfinite(value) || value < 0 || value > 10000)
    Fail(source, line, "'" + word + "' is not a number from 0 to 10000");
  return value;
}

struct ShapeWords {
  const char* name;
  ShapeKind kind;
  // Counts every number of the shape, the ghost's feet included, so a line has this many words
  // plus two, the shape's name and its colour.
  std::size_t numbers;  // after the colour
};
constexpr ShapeWords kShapes[] = {
    {"square", ShapeKind::Square, 4},
    {"circle", ShapeKind::Circle, 3},
    {"eater", ShapeKind::Eater, 4},
    {"ghost", ShapeKind::Ghost, 5},
};

// The ghost's dome is a half disc as wide as the ghost; its feet hang
// from the hem, each a tooth as high as a sixth of the width.
double FootHeight(const Shape& s) { return s.a / 6; }

// Four significant digits without trailing zeros: 12.3456 becomes "12.35" and 8.0 becomes "8".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// "#RRGGBB" and its terminator fill the eight characters exactly, so a palette entry must stay
// within 24 bits.
std::string Hex(int colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", kPalette[static_cast<std::size_t>(colour)]);
  return text;
}

}  // namespace

// One pass over the lines, throwing at the first bad one. Shapes keep the order of the source,
// which decides what covers what in both PaintIcon and IconSvg. The range checks here are what
// Covers and IconSvg rely on; neither repeats them.
Drawing ParseDrawing(const Source& source) {
  Drawing drawing;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    if (IsBlankOrComment(source.lines[i])) continue;
    const std::vector<std::string> words = SplitWords(StripComment(source.lines[i]));
    if (words.empty()) continue;
    if (words[0] == "size") {
      if (words.size() != 2) Fail(source, i, "size takes one number");
      drawing.size = ParseNumber(source, i, words[1]);
      if (drawing.size < 1) Fail(source, i, "the size must be 1 or more");
      continue;
    }
    const ShapeWords* found = nullptr;
    for (const ShapeWords& s : kShapes)
      if (words[0] == s.name) found = &s;
    if (found == nullptr) Fail(source, i, "'" + words[0] + "' is no shape (square, circle, eater, ghost) nor size");
    // Zero can only mean that no size line has come yet, since an accepted size is at least 1.
    if (drawing.size == 0) Fail(source, i, "the size comes before the shapes");
    if (words.size() != found->numbers + 2)
      Fail(source, i, words[0] + " takes a colour and " + std::to_string(found->numbers) + " numbers");
    const std::optional<int> colour = words[1].size() == 1 ? ColourOfLetter(words[1][0]) : std::nullopt;
    if (!colour) Fail(source, i, "'" + words[1] + "' is not a colour letter");
    Shape s;
    s.kind = found->kind;
    s.colour = *colour;
    // For the circle and the eater this point is the centre, for the square and the ghost the
    // upper left corner.
    s.x = ParseNumber(source, i, words[2]);
    s.y = ParseNumber(source, i, words[3]);
    s.a = ParseNumber(source, i, words[4]);
    // The circle has no second size; its b stays 0 and is not read.
    if (found->numbers > 3) s.b = ParseNumber(source, i, words[5]);
    // At least one foot, because the width is divided by this count.
    if (s.kind == ShapeKind::Ghost) s.feet = ParseInt(source, i, words[6], 1, 20);
    // Below 180 degrees the body is always more than half a disc, which the fixed large-arc flag
    // in IconSvg depends on.
    if (s.kind == ShapeKind::Eater && (s.b <= 0 || s.b >= 180))
      Fail(source, i, "the eater's mouth must open more than 0 and less than 180 degrees");
    // A larger radius would put the lower bound of std::clamp in Covers above its upper one, which
    // is undefined.
    if (s.kind == ShapeKind::Square && s.b * 2 > s.a) Fail(source, i, "the corners' radius is more than half the side");
    // The dome takes half the width and the feet a sixth, so a ghost 12 wide must be at least 8
    // high. Otherwise the notches would cut into the dome.
    if (s.kind == ShapeKind::Ghost && s.b < s.a / 2 + FootHeight(s))
      Fail(source, i, "the ghost is not high enough for its dome and feet");
    drawing.shapes.push_back(s);
  }
  if (drawing.shapes.empty()) Fail(source.name + ": the icon has no shapes");
  return drawing;
}

// y grows downwards, as in the pixels and in SVG. Squares and ghosts leave out their right edge,
// while circles include their rim.
bool Covers(const Shape& s, double x, double y) {
  switch (s.kind) {
    case ShapeKind::Square: {
      if (x < s.x || y < s.y || x >= s.x + s.a || y >= s.y + s.a) return false;
      // The nearest point of the square shrunk by the radius: within the radius of it.
      const double cx = std::clamp(x, s.x + s.b, s.x + s.a - s.b), cy = std::clamp(y, s.y + s.b, s.y + s.a - s.b);
      // With side 10 and radius 2 at the origin, (0.5, 0.5) clamps to (2, 2) and its squared
      // distance 4.5 exceeds 4, so the corner is cut. (0.5, 5) clamps to (2, 5), gives 2.25 and is
      // inside.
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= s.b * s.b;
    }
    case ShapeKind::Circle: return (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= s.a * s.a;
    case ShapeKind::Eater: {
      const double dx = x - s.x, dy = y - s.y;
      if (dx * dx + dy * dy > s.a * s.a) return false;
      // The absolute value folds the lower half onto the upper, so one comparison serves both
      // lips. The angle counts from the right, where the mouth opens: a mouth of 90 leaves out
      // everything below 45 degrees.
      const double degrees = std::atan2(std::abs(dy), dx) * 180 / std::numbers::pi;
      return degrees >= s.b / 2;
    }
    case ShapeKind::Ghost: {
      const double r = s.a / 2, cx = s.x + r, cy = s.y + r;
      if (x < s.x || x >= s.x + s.a) return false;
      if (y < cy) return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      // The hem: each foot a tooth pointing down, the notches between them.
      const double foot = s.a / s.feet, u = (x - s.x) / foot;
      // The fraction of u is the place within one foot. With width 12 and 3 feet, 2 units in gives
      // u = 0.5 and notch 0, the full height; 4 units in gives u = 1 and notch 1, where the hem is
      // 2 units higher.
      const double notch = std::abs(2 * (u - std::floor(u)) - 1);  // 1 at a notch, 0 at a foot's tip
      return y < s.y + s.b - FootHeight(s) * notch;
    }
  }
  return false;
}

Icon PaintIcon(const Drawing& drawing, int size) {
  constexpr int kSamples = 8;  // a side
  Icon icon{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), 0)};
  // Drawing units per pixel: a drawing of 64 units painted at 16 pixels gives 4.
  const double unit = drawing.size / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      unsigned sum[3] = {0, 0, 0}, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The half step puts each sample in the middle of its cell, so the 64 samples lie evenly
          // within the pixel.
          const double x = (px + (sx + 0.5) / kSamples) * unit, y = (py + (sy + 0.5) / kSamples) * unit;
          int colour = -1;
          // No early exit: a later shape lies on top, so the last one that covers the sample must
          // win.
          for (const Shape& s : drawing.shapes)
            if (Covers(s, x, y)) colour = s.colour;
          // Empty samples count towards the alpha only; adding them to the sums would darken the
          // edges.
          if (colour < 0) continue;
          const std::uint32_t rgb = kPalette[static_cast<std::size_t>(colour)];
          sum[0] += rgb >> 16 & 0xFF;
          sum[1] += rgb >> 8 & 0xFF;
          sum[2] += rgb & 0xFF;
          ++covered;
        }
      }
      // Leaves the pixel fully transparent and keeps the colour mean below from dividing by zero.
      if (covered == 0) continue;
      constexpr unsigned kAll = kSamples * kSamples;
      // Adding half the divisor rounds to nearest: 32 of 64 samples give (8160 + 32) / 64 = 128,
      // and all 64 give 255.
      std::uint32_t pixel = (covered * 255 + kAll / 2) / kAll << 24;
      // The mean is over the covered samples alone, so the colour is not multiplied by alpha, as
      // PNG expects.
      for (int c = 0; c < 3; ++c) pixel |= (sum[c] + covered / 2) / covered << (16 - 8 * c);
      icon.argb[static_cast<std::size_t>(py * size + px)] = pixel;
    }
  }
  return icon;
}

// The viewBox is in the drawing's units, so coordinates go out unscaled. Elements follow the order
// of the shapes, because SVG also paints later ones on top.
std::string IconSvg(const Drawing& drawing) {
  const std::string side = Number(drawing.size);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- The icon of zubi, made by zubi-datagen from data/icon.txt. -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side + "\">\n";
  for (const Shape& s : drawing.shapes) {
    const std::string fill = " fill=\"" + Hex(s.colour) + "\"/>\n";
    switch (s.kind) {
      case ShapeKind::Square:
        svg += "  <rect x=\"" + Number(s.x) + "\" y=\"" + Number(s.y) + "\" width=\"" + Number(s.a) + "\" height=\"" +
               Number(s.a) + "\" rx=\"" + Number(s.b) + "\"" + fill;
        break;
      case ShapeKind::Circle:
        svg += "  <circle cx=\"" + Number(s.x) + "\" cy=\"" + Number(s.y) + "\" r=\"" + Number(s.a) + "\"" + fill;
        break;
      case ShapeKind::Eater: {
        // From the mouth's upper corner the long way round to its lower one.
        const double half = s.b / 2 * std::numbers::pi / 180;
        const std::string ex = Number(s.x + s.a * std::cos(half)), r = Number(s.a);
        // The arc flags "1 0" pick the large arc, counter-clockwise on screen. For radius 10 and
        // mouth 90 it runs from 7.071 right and above the centre, over the top and the left side,
        // to 7.071 right and below.
        svg += "  <path d=\"M" + Number(s.x) + " " + Number(s.y) + " L" + ex + " " +
               Number(s.y - s.a * std::sin(half)) + " A" + r + " " + r + " 0 1 0 " + ex + " " +
               Number(s.y + s.a * std::sin(half)) + " Z\"" + fill;
        break;
      }
      case ShapeKind::Ghost: {
        const double r = s.a / 2, cy = s.y + r, foot = s.a / s.feet, hem = s.y + s.b;
        std::string d = "M" + Number(s.x) + " " + Number(cy) + " A" + Number(r) + " " + Number(r) + " 0 0 1 " +
                        Number(s.x + s.a) + " " + Number(cy);
        // The dome ended at the right, so the hem is walked from right to left: for each foot the
        // notch at its right edge, then the tip at its middle.
        for (int i = s.feet; i > 0; --i)
          d += " L" + Number(s.x + i * foot) + " " + Number(hem - FootHeight(s)) + " L" +
               Number(s.x + (i - 0.5) * foot) + " " + Number(hem);
        // The last notch is at the left edge; Z then closes the left side up to the dome's start.
        d += " L" + Number(s.x) + " " + Number(hem - FootHeight(s)) + " Z";
        svg += "  <path d=\"" + d + "\"" + fill;
        break;
      }
    }
  }
  return svg + "</svg>\n";
}

void WriteIconPng(const Icon& icon, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, with setjmp then answering non-zero. This must
  // be set before the first write call; the branch releases the structures and the file before
  // Fail throws.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    Fail("cannot write " + path);
  }
  png_init_io(png, file);
  const auto side = static_cast<png_uint_32>(icon.size);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(icon.size * 4));
  for (int y = 0; y < icon.size; ++y) {
    for (int x = 0; x < icon.size; ++x) {
      const std::uint32_t p = icon.argb[static_cast<std::size_t>(y * icon.size + x)];
      for (int i = 0; i < 4; ++i) {
        // Shifting gives the byte order of PNG on any machine: 0x80FF0000 becomes FF 00 00 80.
        static constexpr int kShift[4] = {16, 8, 0, 24};  // R, G, B, A
        row[static_cast<std::size_t>(x * 4 + i)] = static_cast<png_byte>(p >> kShift[i]);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string IconHeader(const Icon& icon) {
  std::string text =
      "// The window's icon, made by zubi-datagen from data/icon.txt.\n#pragma once\n\n#include <cstdint>\n\n";
  text += "constexpr int kWindowIconSize = " + std::to_string(icon.size) + ";\n";
  text += "constexpr std::uint32_t kWindowIcon[] = {";
  char hex[16];
  for (std::size_t i = 0; i < icon.argb.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%08X,", icon.argb[i]);
    // Starts a new line before every eighth value, the first included. The comma after the last
    // value is allowed in an initializer.
    text += (i % 8 == 0 ? "\n   " : "") + std::string(" ") + hex;
  }
  text += "\n};\n";
  return text;
}

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush comes before the test, since a failed write of buffered text would otherwise show
  // only when the stream closes, where nobody checks.
  if (!out.flush()) Fail("cannot write " + path);
}

}  // namespace

// Each size is painted afresh from the drawing, not scaled from another. A file that cannot be
// written throws and ends the run, and the files before it stay in place.
std::string WriteIcons(const Drawing& drawing, const std::string& dir) {
  std::string written;
  for (int size : kIconSizes) {
    const std::string path = dir + "/zubi-" + std::to_string(size) + ".png";
    WriteIconPng(PaintIcon(drawing, size), path);
    written += path + "\n";
  }
  WriteText(dir + "/zubi.svg", IconSvg(drawing));
  WriteText(dir + "/window_icon.h", IconHeader(PaintIcon(drawing, kWindowIconSize)));
  return written + dir + "/zubi.svg\n" + dir + "/window_icon.h\n";
}

}  // namespace datagen
