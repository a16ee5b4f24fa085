// SPDX-License-Identifier: MIT
// Files too large for the heap: whatever their length, loading one ends in
// the heap-overflow stop, never in a block smaller than what is read into it.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

using harness::RunZubi;
using harness::ScratchDir;

constexpr const char* kOverflow = "Runtime error 203 at ";

// Lengths whose 16-bit size is within a grain of 65,536: the rounding of a
// request to whole grains used to wrap them to nothing.
constexpr size_t kLengths[] = {27649, 65528, 65529, 65533, 65535, 131071};

TEST(HeapOverflow, ADataFileLargerThanTheHeapStopsWithError203) {
    for (size_t length : kLengths) {
        ScratchDir dir;
        dir.CopyGameData();
        dir.Write("MAP.DAT", std::string(length, '\x28'));
        const auto p = RunZubi({"--max-ticks=2000"}, dir.path());
        EXPECT_EQ(p.exitCode, 203) << length << "\n" << p.out;
        EXPECT_NE(p.out.find(kOverflow), std::string::npos) << length << "\n" << p.out;
    }
}

TEST(HeapOverflow, AThemeTrackLongerThanTheHeapStopsWithError203) {
    for (unsigned length : {0xFFF9u, 0xFFFFu, 0x8000u}) {
        ScratchDir dir;
        dir.CopyGameData();
        // One track on channel 0 with instrument 0, then its stated length of bytes.
        std::string theme = {
            '\x01', '\x10', '\x00', '\x00', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
        theme += std::string(length, '\0');
        dir.Write("THEME.DAT", theme);
        const auto p = RunZubi({"--max-ticks=2000"}, dir.path());
        EXPECT_EQ(p.exitCode, 203) << length << "\n" << p.out;
        EXPECT_NE(p.out.find(kOverflow), std::string::npos) << length << "\n" << p.out;
    }
}

}  // namespace
