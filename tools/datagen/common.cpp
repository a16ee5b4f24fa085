// SPDX-License-Identifier: MIT
#include "datagen/common.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace datagen {

// Splits at each '\n' and drops one '\r' before it, so files with either line end give the same
// lines. Empty lines stay in the list, because the index of a line must lead to its number in
// error messages.
Source MakeSource(std::string name, std::string_view text) {
  Source source{std::move(name), {}};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    source.lines.emplace_back(line);
    // Steps over the '\n'. A final line end therefore adds no empty line: "a\nb\n" and "a\nb" both
    // give two lines.
    start = end + 1;
  }
  return source;
}

Source ReadSource(const std::string& path, const std::string& shownName) {
  return MakeSource(shownName, ReadFileText(path));
}

void Fail(const Source& source, std::size_t lineIndex, const std::string& message) {
  throw DataError(source.name + ":" + std::to_string(lineIndex + 1) + ": " + message);
}

void Fail(const std::string& message) { throw DataError(message); }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsBlankOrComment(std::string_view line) {
  line = Trim(line);
  return line.empty() || line.front() == ';';
}

// Cuts at the first ';' wherever it stands, so a line that needs ';' as data must not pass through
// here.
std::string_view StripComment(std::string_view line) {
  std::size_t semicolon = line.find(';');
  if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
  return Trim(line);
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Base 0 lets the prefix choose the base: "0x20" is 32, and "010" is octal 8. Both limits are
// inclusive.
int ParseInt(const Source& source, std::size_t lineIndex, const std::string& word, int low, int high) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(word, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  // A partly read word such as "12x" has used = 2 and size 3, and fails here. The empty word needs
  // its own test, since its size equals the 0 left by the exception.
  if (used != word.size() || word.empty()) Fail(source, lineIndex, "'" + word + "' is not a number");
  if (value < low || value > high) {
    Fail(source, lineIndex, "value " + word + " is outside " + std::to_string(low) + " to " + std::to_string(high));
  }
  return static_cast<int>(value);
}

// 0x1234 goes out as 0x34, 0x12; bits above the low 16 are dropped.
void PutU16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("cannot write " + path + ": " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

}  // namespace datagen
