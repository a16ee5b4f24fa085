// SPDX-License-Identifier: MIT
// The terminal's picture in half blocks or in sextants, by the terminal's
// size: what is laid out where, and what the cells show.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/frontend/terminal.h"

namespace {

using host::TerminalCells;
using host::term::Pixels;
using host::term::Screen;

struct Layout {
    int cols, rows;
    TerminalCells asked;
    TerminalCells shape;
    int width, height, left, top, hintRow;
};

TEST(TerminalCells, TheLayoutFollowsTheTerminalsSize) {
    const Layout kLayouts[] = {
        // Half blocks where the whole picture fits so, sextants below.
        {160, 50, TerminalCells::Auto, TerminalCells::Half, 160, 50, 0, 0, -1},
        {200, 60, TerminalCells::Auto, TerminalCells::Half, 160, 50, 20, 5, -1},
        {159, 50, TerminalCells::Auto, TerminalCells::Sextant, 80, 34, 39, 8, -1},
        {120, 40, TerminalCells::Auto, TerminalCells::Sextant, 80, 34, 20, 3, -1},
        {80, 34, TerminalCells::Auto, TerminalCells::Sextant, 80, 34, 0, 0, -1},
        // Smaller: fitted, keeping the proportions, and the hint below.
        {100, 30, TerminalCells::Auto, TerminalCells::Sextant, 68, 29, 16, 0, 29},
        {80, 24, TerminalCells::Auto, TerminalCells::Sextant, 54, 23, 13, 0, 23},
        // As asked.
        {120, 40, TerminalCells::Half, TerminalCells::Half, 120, 38, 0, 0, 39},
        {200, 60, TerminalCells::Sextant, TerminalCells::Sextant, 80, 34, 60, 13, -1},
    };
    for (const Layout& l : kLayouts) {
        Screen s;
        s.cols = l.cols;
        s.rows = l.rows;
        s.cells = l.asked;
        s.hint = true;
        Pixels pixels{};
        std::string out;
        host::term::Draw(s, pixels, out);
        SCOPED_TRACE(std::to_string(l.cols) + "x" + std::to_string(l.rows));
        EXPECT_EQ(s.shape, l.shape);
        EXPECT_EQ(s.width, l.width);
        EXPECT_EQ(s.height, l.height);
        EXPECT_EQ(s.left, l.left);
        EXPECT_EQ(s.top, l.top);
        EXPECT_EQ(s.hintRow, l.hintRow);
        const bool hinted = out.find(" cells show the whole picture (this terminal has ") != std::string::npos;
        EXPECT_EQ(hinted, l.hintRow >= 0);
    }
}

// Reads the cells back from what Draw wrote: cursor moves, 24-bit colours and
// the glyphs of half blocks and sextants, into pixels (2 x 3 a cell).
struct Shown {
    int cols, rows;
    std::vector<uint32_t> pixels;  // (cols * 2) x (rows * 3)
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * cols * 2 + x]; }
};
Shown ReadSextants(const std::string& out, int cols, int rows) {
    Shown s{cols, rows, std::vector<uint32_t>(static_cast<size_t>(cols) * 2 * rows * 3, 0xDEAD)};
    int row = 0, col = 0;
    uint32_t fg = 0, bg = 0;
    for (size_t i = 0; i < out.size();) {
        if (out[i] == '\x1b') {
            size_t end = out.find_first_of("HmJhl", i + 2);
            const std::string body = out.substr(i + 2, end - i - 2);
            if (out[end] == 'H') {
                row = std::stoi(body) - 1;
                col = std::stoi(body.substr(body.find(';') + 1)) - 1;
            } else if (out[end] == 'm') {
                std::vector<int> p;
                for (size_t a = 0; a < body.size();) {
                    const size_t b = body.find(';', a);
                    p.push_back(std::stoi(body.substr(a, b - a)));
                    a = b == std::string::npos ? body.size() : b + 1;
                }
                for (size_t k = 0; k + 4 < p.size(); ++k)
                    if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 2) {
                        const uint32_t c = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
                        (p[k] == 38 ? fg : bg) = c;
                        k += 4;
                    }
            }
            i = end + 1;
            continue;
        }
        int pattern = -1;
        const auto b = [&](size_t k) { return static_cast<uint8_t>(out[i + k]); };
        size_t n = 1;
        if (out[i] == ' ') {
            pattern = 0;
        } else if (b(0) == 0xE2 && b(1) == 0x96 && b(2) == 0x8C) {
            pattern = 0x15, n = 3;
        } else if (b(0) == 0xE2 && b(1) == 0x96 && b(2) == 0x90) {
            pattern = 0x2A, n = 3;
        } else if (b(0) == 0xF0 && b(1) == 0x9F && b(2) == 0xAC) {
            pattern = b(3) - 0x80 + 1;
            if (pattern >= 0x15) ++pattern;
            if (pattern >= 0x2A) ++pattern;
            n = 4;
        }
        EXPECT_GE(pattern, 0) << "a byte that is no sextant at " << i;
        if (pattern >= 0 && row < rows && col < cols)
            for (int k = 0; k < 6; ++k)
                s.pixels[static_cast<size_t>(row * 3 + k / 2) * cols * 2 + col * 2 + k % 2] =
                    pattern >> k & 1 ? fg : bg;
        ++col;
        i += n;
    }
    return s;
}

// With two colours in every cell the sextants at 80 x 34 show the picture
// itself, pixel for pixel: 80 columns hold all 160 pixels of a row (the
// last row of cells holds the picture's last row and two past it).
TEST(TerminalCells, SextantsShowEveryPixelOfThePicture) {
    std::mt19937 random(7);
    Pixels pixels;
    for (uint32_t& p : pixels) p = random() & 1 ? 0xFFFF55 : 0x0000AA;
    Screen s;
    s.cols = 80;
    s.rows = 34;
    s.cells = TerminalCells::Sextant;
    std::string out;
    host::term::Draw(s, pixels, out);
    const Shown shown = ReadSextants(out, 80, 34);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(shown.at(x, y), pixels[y * 160 + x]) << x << "," << y;
}

// A cell of more than two colours takes the two that keep its edge: an edge
// between red and blue with a slightly darker red below stays an edge.
TEST(TerminalCells, ACellOfThreeColoursKeepsItsEdge) {
    Pixels pixels{};
    const uint32_t red = 0xFF5555, darkRed = 0xAA0000, blue = 0x5555FF;
    // The cell at column 0, row 0: pixels (0..1, 0..2).
    const uint32_t cell[6] = {red, blue, red, blue, darkRed, blue};
    for (int k = 0; k < 6; ++k) pixels[(k / 2) * 160 + k % 2] = cell[k];
    Screen s;
    s.cols = 80;
    s.rows = 34;
    s.cells = TerminalCells::Sextant;
    std::string out;
    host::term::Draw(s, pixels, out);
    const Shown shown = ReadSextants(out, 80, 34);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(shown.at(k % 2, k / 2), k % 2 ? blue : red) << k;
    // The right half block: the glyph the sextants leave out.
    EXPECT_NE(out.find("\xe2\x96\x90"), std::string::npos);
}

}  // namespace
