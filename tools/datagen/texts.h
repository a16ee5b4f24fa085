// SPDX-License-Identifier: MIT
// TEXTS.DAT: the help and disclaimer sections, written with CR LF line ends.
//
// The source holds the sections as they are shown: a marker line "@help" or
// "@disclaimer", the text, and "@end"; "****" inside a section is a page break.
// Lines outside the sections are the source's own notes and are not written.
#pragma once

#include <string>
#include <vector>

#include "datagen/common.h"

namespace datagen {

constexpr std::size_t kTextLineLimit = 80;
// Rows of a page on a 25-row screen: the prompt needs one, and the row the page
// started on. The first page starts below the command, four device report lines and
// the banner's three.
constexpr std::size_t kPageLines = 23;
constexpr std::size_t kFirstPageLines = 16;

struct TextSection {
  std::string name;
  std::size_t line = 0;
  std::vector<std::string> lines;  // without the markers
};

std::vector<TextSection> ParseTexts(const Source& source);
void CheckTexts(const std::vector<TextSection>& sections, const std::string& sourceName);
Bytes EncodeTexts(const std::vector<TextSection>& sections);

// The switches the help must explain.
const std::vector<std::string>& ProgramSwitches();

}  // namespace datagen
