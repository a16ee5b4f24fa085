// SPDX-License-Identifier: MIT
#include "datagen/texts.h"

#include <algorithm>
#include <cctype>

namespace datagen {

// CheckTexts walks this list and looks for the names in a lower-cased copy of the help, so an
// entry added here must be written in lower case to be found.
const std::vector<std::string>& ProgramSwitches() {
  static const std::vector<std::string> kSwitches{"/?",         "/help", "/debug", "/joy", "/safe", "/auto", "/speaker",
                                                  "/tandysoun", "/cms",  "/adlib", "/gm",  "/mt32", "/midi"};
  return kSwitches;
}

// Works as a two-state scan. Outside a section, a line must be blank, a comment or an opening
// marker; a stray "@end" or a lone "@" fails. Inside, the text is kept as it stands, so lines
// starting with ';' and markers other than "@end" count as text. Section names are not checked
// here; CheckTexts looks up the two it needs.
std::vector<TextSection> ParseTexts(const Source& source) {
  std::vector<TextSection> sections;
  bool inside = false;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const std::string& line = source.lines[i];
    if (!inside) {
      if (line.size() > 1 && line[0] == '@' && line != "@end") {
        // Stores the marker's zero-based line index, from which CheckTexts later works out the
        // line numbers in its messages.
        sections.push_back({line.substr(1), i, {}});
        inside = true;
      } else if (!IsBlankOrComment(line)) {
        Fail(source, i, "text outside a section (start one with @help or @disclaimer, or comment it with ';')");
      }
      continue;
    }
    for (std::size_t k = 0; k < line.size(); ++k) {
      // Without the cast a byte above 127 could be negative where char is signed, and the message
      // would name -61 instead of 195.
      auto code = static_cast<unsigned char>(line[k]);
      if (code < 32 || code > 126) {
        Fail(source, i,
             "column " + std::to_string(k + 1) + " holds byte " + std::to_string(code) +
                 "; the texts are plain ASCII without tabs");
      }
    }
    if (line.size() > kTextLineLimit) {
      Fail(source, i, "the line is " + std::to_string(line.size()) + " characters long; at most 80 are shown");
    }
    // Tested after the byte and length checks, and by exact match: "@end" followed by a space
    // stays text.
    if (line == "@end") {
      inside = false;
    } else {
      sections.back().lines.push_back(line);
    }
  }
  // While inside is true, a section has been pushed, so back() is valid even at the end of the
  // file.
  if (inside) Fail(source, sections.back().line, "section @" + sections.back().name + " has no @end");
  return sections;
}

namespace {

// A line of the full 80 characters takes the screen's whole row, and the line end
// after it moves down a second row.
std::size_t ScreenRows(const std::string& line) { return line.size() >= kTextLineLimit ? 2 : 1; }

}  // namespace

void CheckTexts(const std::vector<TextSection>& sections, const std::string& sourceName) {
  auto find = [&](const std::string& name) -> const TextSection& {
    auto found = std::find_if(sections.begin(), sections.end(), [&](const TextSection& s) { return s.name == name; });
    if (found == sections.end()) Fail(sourceName + ": the section @" + name + " is missing");
    return *found;
  };
  const TextSection& help = find("help");
  const TextSection& disclaimer = find("disclaimer");
  // Pages of the help: each must leave the line for the prompt on a 25-line screen.
  std::vector<std::size_t> pages{0};
  std::vector<std::size_t> pageStart{help.line + 1};
  for (std::size_t i = 0; i < help.lines.size(); ++i) {
    if (help.lines[i] == "****") {
      pages.push_back(0);
      pageStart.push_back(help.line + 2 + i);
    } else {
      pages.back() += ScreenRows(help.lines[i]);
    }
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::size_t limit = p == 0 ? kFirstPageLines : kPageLines;
    if (pages[p] > limit) {
      Fail(sourceName + ":" + std::to_string(pageStart[p] + 1) + ": help page " + std::to_string(p + 1) + " has " +
           std::to_string(pages[p]) + " rows; at most " + std::to_string(limit) +
           " fit the screen (add a **** page break)");
    }
  }
  std::size_t disclaimerRows = 0;
  for (const std::string& line : disclaimer.lines) disclaimerRows += ScreenRows(line);
  // The disclaimer shares the screen with the last help page, so their rows are added: 15 rows of
  // help and 9 of disclaimer make 24 and fail, though either would fit alone.
  if (pages.back() + disclaimerRows > kPageLines) {
    Fail(sourceName + ": the last help page and the disclaimer that follows it take " +
         std::to_string(pages.back() + disclaimerRows) + " rows; at most 23 fit one screen");
  }
  // Folding the case lets "/TandySound" in the help match "/tandysound". The newline added after a
  // line keeps a name from matching across two lines.
  std::string all;
  for (const std::string& line : help.lines) {
    for (char c : line) all += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    all += '\n';
  }
  for (const std::string& name : ProgramSwitches()) {
    if (all.find(name) == std::string::npos) Fail(sourceName + ": the help does not explain the switch " + name);
  }
}

// Puts back the markers that ParseTexts took off. A section "help" with the single line "Hi"
// becomes @help, Hi and @end, each with CR LF: 7 + 4 + 6 = 17 bytes.
Bytes EncodeTexts(const std::vector<TextSection>& sections) {
  Bytes out;
  auto put = [&](const std::string& line) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r');
    out.push_back('\n');
  };
  for (const TextSection& section : sections) {
    put("@" + section.name);
    for (const std::string& line : section.lines) put(line);
    put("@end");
  }
  return out;
}

}  // namespace datagen
