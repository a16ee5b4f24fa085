// SPDX-License-Identifier: MIT
#include "support/console.h"

namespace support {

// Wraps the DOS character input and output and supplies the text helpers for numbers, letter case
// and command-line switches. Output goes out character by character, and the key routines work on
// the same DOS input, so FlushKeys also discards what ReadKey would have returned next. The
// formatting helpers build new texts and leave their arguments unchanged; SwitchGiven relies on
// UpperText to ignore case.
void ConsoleWrite(const Text& text) {
    for (uint8_t i = 0; i < text.size(); ++i) platform::DosWriteChar(static_cast<uint8_t>(text[i]));
}

bool KeyPressed() { return platform::DosInputStatus(); }

uint8_t ReadKey() { return platform::DosReadChar(); }

void FlushKeys() {
    while (platform::DosInputStatus()) platform::DosReadChar();
}

// Drops keys typed ahead, so that an old key press cannot answer the new prompt.
uint8_t WaitKey() {
    FlushKeys();
    return ReadKey();
}

Text ScoreText(uint32_t value) {
    // Scores above 99,999,999 keep their last eight digits.
    uint32_t low = value % 10000;
    // The value is split into two halves of four digits: 123456 gives high 12 and low 3456,
    // written as "00123456".
    uint32_t high = value / 10000 % 10000;
    Text t("00000000");
    for (int i = 7; i >= 4; --i, low /= 10) t[static_cast<uint8_t>(i)] = static_cast<char>('0' + low % 10);
    for (int i = 3; i >= 0; --i, high /= 10) t[static_cast<uint8_t>(i)] = static_cast<char>('0' + high % 10);
    return t;
}

// Digits are collected from the last to the first and then read out backwards. -42 at width 5 is
// stored as "24-", gets two blanks and becomes "  -42".
Text DecimalText(int32_t value, uint8_t width) {
    char digits[12];
    int n = 0;
    // Work on the magnitude as unsigned so that the most negative value has one.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Runs at least once, so that 0 yields the digit 0.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    Text t;
    for (int pad = width - n; pad > 0; --pad) t += ' ';
    while (n > 0) t += digits[--n];
    return t.Cut(10);
}

// Gives four digits with leading zeros, on which the port switches of the sound unit rely: they
// skip the first digit.
Text HexText(uint16_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    Text t;
    for (int shift = 12; shift >= 0; shift -= 4) t += kDigits[(value >> shift) & 0xF];
    return t;
}

Text UpperText(const Text& text) {
    Text t = text;
    for (uint8_t i = 0; i < t.size(); ++i)
        if (t[i] >= 'a' && t[i] <= 'z') t[i] = static_cast<char>(t[i] - 32);
    return t;
}

Text LowerText(const Text& text) {
    Text t = text;
    for (uint8_t i = 0; i < t.size(); ++i)
        if (t[i] >= 'A' && t[i] <= 'Z') t[i] = static_cast<char>(t[i] + 32);
    return t;
}

// Compares whole parameters without regard to case, so "/cms:240" does not count as "/cms". Blanks
// and control characters separate parameters.
bool SwitchGiven(const Text& name) {
    const Text wanted = UpperText(name);
    const Text tail = platform::DosCommandTail();
    uint8_t i = 0;
    // The casts to unsigned keep characters above 127 from comparing as negative and passing for
    // blanks.
    while (i < tail.size()) {
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) <= 32) ++i;
        Text param;
        while (i < tail.size() && static_cast<uint8_t>(tail[i]) > 32) param += tail[i++];
        if (!param.empty() && UpperText(param) == wanted) return true;
    }
    return false;
}

}  // namespace support
