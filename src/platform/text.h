// SPDX-License-Identifier: MIT
// The program's text type: a length-prefixed byte string of at most 255
// characters in the DOS code page, held by value, never on a heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

struct Text {
    static constexpr uint8_t kCapacity = 255;
    uint8_t length = 0;
    char chars[kCapacity] = {};

    constexpr Text() = default;
    constexpr Text(const char* s) { Append(std::string_view(s)); }  // NOLINT: texts from literals
    constexpr explicit Text(std::string_view s) { Append(s); }

    constexpr uint8_t size() const { return length; }
    constexpr bool empty() const { return length == 0; }
    constexpr char operator[](uint8_t i) const { return chars[i]; }
    constexpr char& operator[](uint8_t i) { return chars[i]; }
    constexpr std::string_view view() const { return std::string_view(chars, length); }

    // Appends as much as fits; the rest is cut.
    constexpr Text& Append(std::string_view s) {
        for (char c : s) {
            if (length == kCapacity) break;
            chars[length++] = c;
        }
        return *this;
    }
    constexpr Text& Append(const Text& t) { return Append(t.view()); }
    constexpr Text& Append(char c) {
        if (length < kCapacity) chars[length++] = c;
        return *this;
    }
    // Cuts the text to at most n characters.
    constexpr Text& Cut(uint8_t n) {
        if (length > n) length = n;
        return *this;
    }
    constexpr Text& operator+=(std::string_view s) { return Append(s); }
    constexpr Text& operator+=(const Text& t) { return Append(t); }
    constexpr Text& operator+=(char c) { return Append(c); }
    constexpr Text& operator+=(const char* s) { return Append(std::string_view(s)); }
    friend constexpr bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
    friend constexpr bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }
};

inline constexpr Text operator+(Text a, const Text& b) { return a.Append(b); }
inline constexpr Text operator+(Text a, std::string_view b) { return a.Append(b); }
inline constexpr Text operator+(Text a, const char* b) { return a.Append(std::string_view(b)); }

}  // namespace platform
