// SPDX-License-Identifier: MIT
#include "host/frontend/term_fallback.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace host::term {

// Works out whether the locale's character set is UTF-8, and supplies the ASCII characters, note
// and resize text used around that answer. Nothing here keeps state or writes to the terminal. The
// front end feeds WholePictureSize into GrowFor, writes the request, and at shutdown passes
// Growth's `before` to SizeRequest.
bool LocaleHasUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    std::string_view name;
    // The first non-empty value decides alone: LC_ALL=C hides a LANG of en_US.UTF-8.
    for (const char* v : {lcAll, lcCtype, lang})
        if (v != nullptr && v[0] != 0) {
            name = v;
            break;
        }
    // The character set is what follows the '.' of language_TERRITORY.CODESET@modifier.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string set;
    // Without an '@' the count wraps to a huge value, which substr cuts to the end of the name.
    for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
        if (c != '-') set += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return set == "utf8";
}

bool LocaleHasUtf8() { return LocaleHasUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")); }

char AsciiCell(bool sextant, int pattern, uint32_t& fg, uint32_t& bg) {
    if (!sextant) return fg == bg ? ' ' : '"';  // the upper pixel's mark over the lower one's ground
    if (pattern == 0 || fg == bg) return ' ';
    const bool top = pattern & 0x03, middle = pattern & 0x0C, bottom = pattern & 0x30;
    if (top && middle && bottom) {
        // 0x2A holds the right column's bits, 0x15 the left's: pattern 0x15 gives '[', 0x2A gives
        // ']'.
        if ((pattern & 0x2A) == 0) return '[';
        if ((pattern & 0x15) == 0) return ']';
        return '#';
    }
    if (top && middle) return '^';
    if (middle && bottom) return 'o';
    if (top && bottom) return '=';
    if (top) return '"';
    if (middle) return '-';
    return '_';
}

std::string AsciiNote(bool whole, int wholeCols, int wholeRows) {
    std::string note = "zubi: the locale has no UTF-8, so the picture is made of ASCII characters";
    if (!whole) note += "; " + std::to_string(wholeCols) + " x " + std::to_string(wholeRows) + " cells show it whole";
    return note;
}

std::pair<int, int> WholePictureSize(bool ascii) { return {160, ascii ? 51 : 50}; }

std::string SizeRequest(int cols, int rows) {
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

std::optional<Growth> GrowFor(std::pair<int, int> size, std::pair<int, int> want) {
    if (size.first >= want.first && size.second >= want.second) return std::nullopt;
    // Each axis keeps the larger value, so 200 x 24 wanting 160 x 50 asks for 200 x 50.
    const int cols = std::max(size.first, want.first), rows = std::max(size.second, want.second);
    return Growth{SizeRequest(cols, rows), size};
}

}  // namespace host::term
