// SPDX-License-Identifier: MIT
// TEXTS.DAT: its lines, line ends and pages, and the checks that guard them.
#include "datagen/texts.h"

#include "datagen_fixture.h"

namespace datagen_test {
namespace {

// Holds the bytes encoded from texts.txt to the rules of the screen, then feeds broken sources
// through the same parser and checker. The real file goes through parse, check and encode, in that
// order, and the tests split the result into lines again, so they judge the output and not the
// source. The broken cases stop before encoding and compare the whole failure text, line number
// included.
datagen::Bytes RealTexts() {
  auto sections = datagen::ParseTexts(RealSource("texts.txt"));
  datagen::CheckTexts(sections, "data/texts.txt");
  return datagen::EncodeTexts(sections);
}

// The file split at CR LF; fails the test on a CR or LF that is not part of a pair.
std::vector<std::string> LinesOf(const datagen::Bytes& file) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < file.size(); ++i) {
    // A CR closes the line and the extra step of i passes over its LF, so the other branch meets a
    // LF only when no CR came before it. Text after the last pair stays in line, which must
    // therefore end up empty.
    if (file[i] == '\r') {
      EXPECT_TRUE(i + 1 < file.size() && file[i + 1] == '\n') << "a CR without LF at byte " << i;
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      EXPECT_NE(file[i], '\n') << "a LF without CR at byte " << i;
      line += static_cast<char>(file[i]);
    }
  }
  EXPECT_EQ(line, "") << "the last line has no CR LF";
  return lines;
}

TEST(Texts, EveryLineEndsWithCrLfAndHoldsAtMost80Characters) {
  std::vector<std::string> lines = LinesOf(RealTexts());
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Texts, TheHelpAndTheDisclaimerAreSectionsAndEveryPageFitsTheScreen) {
  std::vector<std::string> lines = LinesOf(RealTexts());
  auto find = [&](const std::string& marker) { return std::find(lines.begin(), lines.end(), marker); };
  auto help = find("@help");
  auto disclaimer = find("@disclaimer");
  ASSERT_NE(help, lines.end());
  ASSERT_NE(disclaimer, lines.end());
  auto helpEnd = std::find(help, lines.end(), "@end");
  // Fails too when the help has no @end, as lines.end() is not below disclaimer, so the loop below
  // stays inside the vector.
  ASSERT_LT(helpEnd, disclaimer);
  std::size_t page = 0;
  std::size_t pages = 1;
  for (auto line = help + 1; line != helpEnd; ++line) {
    if (*line == "****") {
      EXPECT_LE(page, pages == 1 ? 16u : 23u) << "page " << pages;
      page = 0;
      ++pages;
    } else {
      ++page;
    }
  }
  // The last page has no **** after it and is checked here. The limit is 23 and not 16 because the
  // next line demands a second page.
  EXPECT_LE(page, 23u);
  EXPECT_GE(pages, 2u);
  EXPECT_NE(std::find(disclaimer, lines.end(), "@end"), lines.end());
}

struct BrokenText {
  const char* name;
  std::string text;
  std::string message;
};
void PrintTo(const BrokenText& c, std::ostream* os) { *os << c.name; }

class BrokenTexts : public testing::TestWithParam<BrokenText> {};

TEST_P(BrokenTexts, FailNamingTheLine) {
  std::string failure = FailureOf([&] {
    datagen::CheckTexts(datagen::ParseTexts(datagen::MakeSource("data/texts.txt", GetParam().text)), "data/texts.txt");
  });
  EXPECT_EQ(failure, GetParam().message);
}

std::string AllSwitches() {
  std::string text;
  for (const std::string& name : datagen::ProgramSwitches()) text += name + "\n";
  return text;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line\n";
  return text;
}

const BrokenText kBrokenTexts[] = {
    {"a_line_too_long", "@help\n" + std::string(81, 'x') + "\n@end\n",
     "data/texts.txt:2: the line is 81 characters long; at most 80 are shown"},
    {"a_tab", "@help\n\tindented\n@end\n",
     "data/texts.txt:2: column 1 holds byte 9; the texts are plain ASCII without tabs"},
    {"a_page_too_long", "@help\n" + AllSwitches() + "****\n" + Lines(24) + "****\nend\n@end\n@disclaimer\nno\n@end\n",
     "data/texts.txt:16: help page 2 has 24 rows; at most 23 fit the screen (add a **** page break)"},
    {"a_first_page_too_long", "@help\n" + AllSwitches() + Lines(4) + "@end\n@disclaimer\nno\n@end\n",
     "data/texts.txt:2: help page 1 has 17 rows; at most 16 fit the screen (add a **** page break)"},
    // A line of 80 characters fills its row, and its line end adds an empty one.
    {"full_width_lines_take_two_rows",
     "@help\n" + AllSwitches() + std::string(80, 'x') + "\n" + std::string(80, 'x') + "\n@end\n@disclaimer\nno\n@end\n",
     "data/texts.txt:2: help page 1 has 17 rows; at most 16 fit the screen (add a **** page break)"},
    {"a_switch_unexplained", "@help\n/?\n/help\n@end\n@disclaimer\nno\n@end\n",
     "data/texts.txt: the help does not explain the switch /debug"},
    {"no_disclaimer", "@help\n" + AllSwitches() + "@end\n", "data/texts.txt: the section @disclaimer is missing"},
    {"no_end", "@help\nhelp\n", "data/texts.txt:1: section @help has no @end"},
};

INSTANTIATE_TEST_SUITE_P(Texts, BrokenTexts, testing::ValuesIn(kBrokenTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace datagen_test
