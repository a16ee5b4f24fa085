// SPDX-License-Identifier: MIT
// The program's icon: a picture of the game drawn from shapes (data/icon.txt), the
// eater and a ghost in the palette's colours.  One drawing gives the scalable SVG and
// every PNG size of the icon theme, each pixel coloured by how much of it each shape
// covers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/common.h"

namespace datagen {

// The sizes of the desktop's icon theme, and the one the window shows.
constexpr std::array<int, 8> kIconSizes{16, 24, 32, 48, 64, 128, 256, 512};
constexpr int kWindowIconSize = 64;

enum class ShapeKind { Square, Circle, Eater, Ghost };

// One shape in the drawing's units: x, y and the sizes as the source gives them.
struct Shape {
  ShapeKind kind = ShapeKind::Circle;
  int colour = 0;  // 0..15
  double x = 0, y = 0;
  double a = 0, b = 0;  // square: side, radius; circle: radius; eater: radius, mouth (degrees); ghost: width, height
  int feet = 0;         // ghost
};

struct Drawing {
  double size = 0;            // the square's side in units
  std::vector<Shape> shapes;  // in the order they are painted
};

// Reads the shapes; a malformed line fails naming its place.
Drawing ParseDrawing(const Source& source);

// Whether the point (x, y), in the drawing's units, is inside the shape.
bool Covers(const Shape& shape, double x, double y);

struct Icon {
  int size = 0;
  std::vector<std::uint32_t> argb;  // size * size pixels, row by row; alpha 0 is transparent
};

// The drawing at `size` pixels: each pixel sampled 8 x 8 times, every sample the
// colour of the topmost shape there (or none), the pixel their mean.
Icon PaintIcon(const Drawing& drawing, int size);
// The drawing as SVG, with the same shapes.
std::string IconSvg(const Drawing& drawing);

void WriteIconPng(const Icon& icon, const std::string& path);
// A C++ header with the pixels as `constexpr std::uint32_t kWindowIcon[]`.
std::string IconHeader(const Icon& icon);

// Writes zubi-N.png for every size, zubi.svg and window_icon.h into DIR (which must
// exist); answers the files written.
std::string WriteIcons(const Drawing& drawing, const std::string& dir);

}  // namespace datagen
