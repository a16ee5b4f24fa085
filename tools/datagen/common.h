// SPDX-License-Identifier: MIT
// What every part of the data generator shares: source text, errors, byte output.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

using Bytes = std::vector<std::uint8_t>;

// A broken constraint or a malformed source: the message names the place.
struct DataError : std::runtime_error {
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

// One readable source file, split into lines (without line ends).
struct Source {
  std::string name;  // shown in messages, e.g. "data/maze.txt"
  std::vector<std::string> lines;
};

Source MakeSource(std::string name, std::string_view text);
Source ReadSource(const std::string& path, const std::string& shownName);

// "name:line: message" with a 1-based line number.
[[noreturn]] void Fail(const Source& source, std::size_t lineIndex, const std::string& message);
[[noreturn]] void Fail(const std::string& message);

// A line that holds nothing for the parsers: empty, blanks only, or a comment
// (first non-blank character ';').
bool IsBlankOrComment(std::string_view line);
std::string_view Trim(std::string_view text);
std::vector<std::string> SplitWords(std::string_view text);  // on blanks and tabs
// The line without a trailing "; comment" (outside pictures the ';' starts a comment).
std::string_view StripComment(std::string_view line);
int ParseInt(const Source& source, std::size_t lineIndex, const std::string& word, int low, int high);

void PutU16(Bytes& out, unsigned value);  // low byte first
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace datagen
