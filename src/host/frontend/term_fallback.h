// SPDX-License-Identifier: MIT
// What the terminal front end does for terminals that are not as it would
// have them: a locale without UTF-8 gets a picture of ASCII characters with
// one line saying so, and a terminal too small for the whole picture can be
// asked to grow (CSI 8 ; rows ; cols t, which many terminals honour).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace host::term {

// Whether the locale that the environment names (LC_ALL, else LC_CTYPE,
// else LANG; none is the C locale) has UTF-8 characters.
bool LocaleHasUtf8(const char* lcAll, const char* lcCtype, const char* lang);
bool LocaleHasUtf8();

// An ASCII character for a cell of the picture: a half block's two pixels
// (`fg` the upper, `bg` the lower) or a sextant's `pattern` of pixels in
// `fg` over `bg`.  Answers the character and sets the colours it is drawn in.
char AsciiCell(bool sextant, int pattern, uint32_t& fg, uint32_t& bg);
// The line below an ASCII picture; `whole` false adds the size that shows
// the whole picture.
std::string AsciiNote(bool whole, int wholeCols, int wholeRows);

// The terminal's size that shows the whole picture in half blocks, with a
// row for the note line of an ASCII picture: columns, rows.
std::pair<int, int> WholePictureSize(bool ascii);
// The request to the terminal to be `cols` x `rows` cells.
std::string SizeRequest(int cols, int rows);
// Where the terminal of `cols` x `rows` is smaller than `want`: the request
// to grow to it, and the size to give back at the end.
struct Growth {
    std::string request;
    std::pair<int, int> before;
};
std::optional<Growth> GrowFor(std::pair<int, int> size, std::pair<int, int> want);

}  // namespace host::term
