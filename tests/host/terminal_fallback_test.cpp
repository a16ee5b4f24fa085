// SPDX-License-Identifier: MIT
// The terminal where it is not as the front end would have it: a locale
// without UTF-8 gets a picture of ASCII characters and one line saying so,
// and with --grow-terminal a smaller terminal is asked for the size of the
// whole picture and given its own back at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/frontend/term_fallback.h"
#include "host/frontend/terminal.h"
#include "machine/machine.h"

namespace {

using host::term::Pixels;

TEST(TerminalLocale, OnlyALocaleOfUtf8CharactersGetsTheBlocks) {
    struct Case {
        const char *all, *ctype, *lang;
        bool utf8;
    };
    for (const Case& c : std::initializer_list<Case>{
             {nullptr, nullptr, nullptr, false},  // the C locale
             {nullptr, nullptr, "C.UTF-8", true},
             {nullptr, nullptr, "en_GB.utf8", true},
             {nullptr, nullptr, "de_DE.UTF-8@euro", true},
             {"", "", "fr_FR.UTF-8", true},  // an empty variable counts as none
             {"C", nullptr, "en_GB.UTF-8", false},
             {nullptr, "POSIX", "en_GB.UTF-8", false},
             {nullptr, nullptr, "de_DE.ISO-8859-1", false},
             {nullptr, nullptr, "en_US", false},
         })
        EXPECT_EQ(host::term::LocaleHasUtf8(c.all, c.ctype, c.lang), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
}

// A picture with a little of everything: a yellow square, a blue line one
// pixel high, and a red pixel alone.
Pixels Sample() {
    Pixels p{};
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 40; ++x) p[y * host::term::kPixelsX + x] = 0xFFFF55;
    for (int x = 50; x < 120; ++x) p[41 * host::term::kPixelsX + x] = 0x5555FF;
    p[70 * host::term::kPixelsX + 100] = 0xFF5555;
    return p;
}

bool AllAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(TerminalLocale, WithoutUtf8ThePictureIsAsciiWithALineSayingSo) {
    struct Case {
        int cols, rows;
        host::TerminalCells cells;
        bool whole;
    };
    for (const Case& c : std::initializer_list<Case>{
             {160, 51, host::TerminalCells::Half, true},
             {160, 50, host::TerminalCells::Half, false},  // the line takes a row of the picture
             {80, 24, host::TerminalCells::Auto, false},   // sextants
         }) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        host::term::Screen screen;
        screen.cols = c.cols;
        screen.rows = c.rows;
        screen.cells = c.cells;
        screen.hint = true;
        screen.ascii = true;
        std::string out;
        host::term::Draw(screen, Sample(), out);
        EXPECT_TRUE(AllAscii(out));
        EXPECT_EQ(screen.hintRow, c.rows - 1);
        EXPECT_EQ(screen.top + screen.height <= c.rows - 1, true);
        EXPECT_NE(out.find("the locale has no UTF-8, so the picture is made of ASCII characters"), std::string::npos);
        EXPECT_EQ(screen.width == 160 && screen.height == 50, c.whole);
        // The yellow square is there as spaces on yellow, its edges as marks.
        EXPECT_NE(out.find("48;2;255;255;85m "), std::string::npos);
    }
    // The blocks where the locale has UTF-8.
    host::term::Screen screen;
    screen.cols = 160;
    screen.rows = 50;
    std::string out;
    host::term::Draw(screen, Sample(), out);
    EXPECT_NE(out.find("\xe2\x96\x80"), std::string::npos);
    EXPECT_EQ(out.find("ASCII"), std::string::npos);
}

// The front end on a terminal of `cols` x `rows`, started and shut down:
// what it wrote.
std::string StartAndEnd(int cols, int rows, bool grow, bool ascii) {
    machine::Machine m{machine::MachineType::Vga, machine::ClockMode::Virtual};
    std::string out;
    host::term::TerminalIo io;
    io.write = [&](std::string_view s) { out += s; };
    io.size = [=] { return std::pair<int, int>(cols, rows); };
    io.growTerminal = grow;
    io.ascii = ascii;
    auto fe = host::term::MakeTerminalFrontEnd(std::move(io), m);
    fe->Frame();
    fe->Shutdown();
    return out;
}

TEST(TerminalSize, ASmallerTerminalIsAskedForTheWholePictureAndGivenItsSizeBack) {
    struct Case {
        int cols, rows;
        bool grow, ascii;
        const char* written;
    };
    for (const Case& c : std::initializer_list<Case>{
             {80, 24, true, false, "\x1b[8;50;160t\x1b[8;24;80t"},
             {80, 24, true, true, "\x1b[8;51;160t\x1b[8;24;80t"},  // and a row for the line
             {200, 40, true, false, "\x1b[8;50;200t\x1b[8;40;200t"},
             {160, 50, true, false, ""},
             {200, 60, true, false, ""},
             {80, 24, false, false, ""},
         })
        EXPECT_EQ(StartAndEnd(c.cols, c.rows, c.grow, c.ascii), c.written) << c.cols << " x " << c.rows;
}

}  // namespace
