// SPDX-License-Identifier: MIT
#include "host/frontend/overlay.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// A letter of the signs, 5 x 7 pixels: a row a string, '#' the ink.
struct Glyph {
    char c;
    // SignRects reads seven rows of five characters without checking lengths, so a shorter string
    // would be read past its end.
    const char* rows[7];
};
// Capitals, digits and a few marks only: new wording in SignText needs its characters added here,
// or they come out as gaps.
constexpr Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

// Answers null for a character without a glyph; SignRects then draws nothing but still moves on by
// one place.
const Glyph* GlyphOf(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

void Signs::Volume(int volume, uint64_t now) {
    volume_ = volume;
    // Counted from the latest change, so turning the volume repeatedly keeps the sign up.
    volumeUntil_ = now + kVolumeNs;
}

void Signs::Pause(Sign::Kind pause, uint64_t now) {
    // Being told the same state again must change nothing; otherwise repeated calls with None
    // would overwrite lastPause_ and lose the fade.
    if (pause == pause_) return;
    // Only the end of a pause starts a fade. A change from Paused to FocusPaused swaps the words
    // at once. The old kind has to be saved before pause_ is overwritten.
    if (pause == Sign::Kind::None) {
        lastPause_ = pause_;
        pauseEnded_ = now;
    }
    pause_ = pause;
}

Sign Signs::At(uint64_t now) const {
    // The latest change of the volume stands over a pause.
    if (now < volumeUntil_) {
        // The volume fades within its two seconds, over the last half second: with 250,000,000 ns
        // left, alpha is 127.
        const uint64_t left = volumeUntil_ - now;
        const int alpha = left >= kFadeNs ? 255 : static_cast<int>(left * 255 / kFadeNs);
        // In about the last 2 ms the division gives 0, and the answer falls through to a pause, if
        // there is one, instead of an invisible sign.
        if (alpha > 0) return {Sign::Kind::Volume, volume_, alpha};
    }
    if (pause_ != Sign::Kind::None) return {pause_, 0, 255};
    // A pause fades after its end instead: 100 ms later, alpha is 204. lastPause_ is never
    // cleared; the time test alone retires it.
    if (lastPause_ != Sign::Kind::None && now < pauseEnded_ + kFadeNs) {
        const int alpha = static_cast<int>((pauseEnded_ + kFadeNs - now) * 255 / kFadeNs);
        if (alpha > 0) return {lastPause_, 0, alpha};
    }
    return {};
}

std::string SignText(const Sign& s) {
    switch (s.kind) {
        case Sign::Kind::Paused: return "PAUSED";
        case Sign::Kind::FocusPaused: return "PAUSED (NO FOCUS)";
        case Sign::Kind::Volume: return "VOLUME " + std::to_string(s.volume) + "%";
        case Sign::Kind::None: break;
    }
    // The empty text of None is what makes SignRects return no rectangles.
    return {};
}

std::string StatusText(const Sign& s) {
    switch (s.kind) {
        case Sign::Kind::Paused: return "zubi: paused; a key goes on";
        case Sign::Kind::FocusPaused: return "zubi: paused while the window has not the focus";
        case Sign::Kind::Volume: return "zubi: volume " + std::to_string(s.volume) + "%";
        case Sign::Kind::None: break;
    }
    return {};
}

std::vector<window::Rect> SignRects(const Sign& s, const window::Rect& picture) {
    std::vector<window::Rect> rects;
    const std::string text = SignText(s);
    // Nothing to say or no area to draw on gives an empty list, so a caller cannot count on a box
    // being there.
    if (text.empty() || picture.w <= 0 || picture.h <= 0) return rects;
    // A pixel of the letters is a 160th of the picture's height: the
    // letters stand as high as a 23rd of it.
    const int u = std::max(1, picture.h / 160);
    const int pad = 3 * u;
    // A character takes 6 units, 5 of ink and 1 of gap, and the last gap is dropped. In a picture
    // 480 high u is 3, so the ten characters of "VOLUME 70%" are 177 wide and their box 195.
    const int textW = static_cast<int>(text.size()) * 6 * u - u;
    const bool bar = s.kind == Sign::Kind::Volume;
    const int barH = bar ? 4 * u : 0;
    const int boxW = textW + 2 * pad;
    // The bar adds its own height and one more pad between it and the words: with u at 3, 21 + 18
    // + 21 = 60.
    const int boxH = 7 * u + 2 * pad + (bar ? barH + pad : 0);
    // At the top, in the middle of the picture.
    const window::Rect box{picture.x + (picture.w - boxW) / 2, picture.y + 6 * u, boxW, boxH};
    rects.push_back(box);
    int x = box.x + pad;
    const int y = box.y + pad;
    for (char c : text) {
        if (const Glyph* g = GlyphOf(c)) {
            for (int row = 0; row < 7; ++row) {
                // A run of ink is one rectangle.
                for (int col = 0; col < 5;) {
                    if (g->rows[row][col] != '#') {
                        ++col;
                        continue;
                    }
                    // end stops one past the run, and the scan resumes there: "## ##" gives one
                    // rectangle for columns 0 and 1 and another for 3 and 4.
                    int end = col;
                    while (end < 5 && g->rows[row][end] == '#') ++end;
                    rects.push_back({x + col * u, y + row * u, (end - col) * u, u});
                    col = end;
                }
            }
        }
        // Outside the glyph test, so the spacing agrees with textW, which counts every character.
        x += 6 * u;
    }
    if (bar) {
        // The volume as a bar under the words: its frame's two ends and
        // the part filled.
        const int by = y + 7 * u + pad;
        // The space between the two ends is textW - 2u: of 171 at 70%, 119 are filled. The clamp
        // keeps the filling inside the frame for a volume out of range, though the words show the
        // number as given.
        const int filled = (textW - 2 * u) * std::clamp(s.volume, 0, 100) / 100;
        rects.push_back({box.x + pad, by, u, barH});
        rects.push_back({box.x + pad + textW - u, by, u, barH});
        // Left out at zero, so no rectangle without width is handed on. One unit is kept free
        // above and below, which makes the filling 2u high.
        if (filled > 0) rects.push_back({box.x + pad + u, by + u, filled, barH - 2 * u});
    }
    return rects;
}

}  // namespace host
