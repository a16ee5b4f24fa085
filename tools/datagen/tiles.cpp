// SPDX-License-Identifier: MIT
#include "datagen/tiles.h"

#include <cctype>
#include <cstring>

namespace datagen {

namespace {

// A letter's position is its colour number: 'r' is 4 and 'R' is 12. ColourOfLetter and
// LetterOfColour both rely on this order.
constexpr char kLetters[] = "kbgcrmywKBGCRMYW";

// Parses "12", "12-19" or a list of those into tile numbers.
std::vector<int> ParseTileList(const Source& source, std::size_t lineIndex, const std::vector<std::string>& words,
                               std::size_t first) {
  // Keeps the numbers in the order written, since that order pairs them with the pictures from
  // left to right. Repeats are kept too and refused when the tiles are stored.
  std::vector<int> numbers;
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The search starts at the second character, so a leading '-' is not taken for a range and the
    // whole word goes to ParseInt.
    std::size_t dash = word.find('-', 1);
    if (dash == std::string::npos) {
      numbers.push_back(ParseInt(source, lineIndex, word, 0, 255));
    } else {
      int from = ParseInt(source, lineIndex, word.substr(0, dash), 0, 255);
      int to = ParseInt(source, lineIndex, word.substr(dash + 1), 0, 255);
      if (to < from) Fail(source, lineIndex, "range " + word + " runs backwards");
      for (int n = from; n <= to; ++n) numbers.push_back(n);
    }
  }
  return numbers;
}

int PixelOf(const Source& source, std::size_t lineIndex, char letter) {
  // Tested first because '.' is not in kLetters and would be reported as an unknown letter.
  if (letter == '.') return kTransparent;
  std::optional<int> colour = ColourOfLetter(letter);
  if (!colour) Fail(source, lineIndex, std::string("'") + letter + "' is not a colour letter");
  return *colour;
}

}  // namespace

Tile EmptyTile(int size) {
  Tile tile;
  tile.size = size;
  // A new Tile has zeros in its pixels, and zero is black, so transparency has to be filled in.
  for (auto& row : tile.pixel) row.fill(kTransparent);
  return tile;
}

std::optional<int> ColourOfLetter(char letter) {
  const char* found = std::strchr(kLetters, letter);
  // strchr also finds the string's closing zero, so without this test '\0' would come back as
  // colour 16.
  if (letter == '\0' || found == nullptr) return std::nullopt;
  return static_cast<int>(found - kLetters);
}

// Any negative number gives '.', and the mask keeps the index inside the string: 17 gives 'b'.
char LetterOfColour(int colour) { return colour < 0 ? '.' : kLetters[colour & 15]; }

// Reads the directives in order, and a picture directive also consumes the lines of its picture.
// The size must come first, as it fixes how many lines and columns are taken.
PictureSheet ParsePictureSheet(const Source& source) {
  PictureSheet sheet;
  std::size_t i = 0;
  // Shares i with the main loop. It starts on the directive's line and leaves i on the last
  // picture line, so the loop's own increment moves to what follows. Blank and comment lines
  // within a picture are skipped and not counted.
  auto takePictureLines = [&](std::size_t count, std::size_t headerLine) {
    std::vector<std::pair<std::size_t, std::string>> rows;
    while (rows.size() < count) {
      ++i;
      if (i >= source.lines.size()) {
        Fail(source, headerLine, "picture needs " + std::to_string(count) + " lines, the file ends first");
      }
      if (IsBlankOrComment(source.lines[i])) continue;
      rows.emplace_back(i, std::string(Trim(source.lines[i])));
    }
    return rows;
  };
  for (; i < source.lines.size(); ++i) {
    if (IsBlankOrComment(source.lines[i])) continue;
    std::vector<std::string> words = SplitWords(StripComment(source.lines[i]));
    // Kept because i has moved to the picture's end by the time a duplicate is reported.
    const std::size_t header = i;
    if (words[0] == "size") {
      if (words.size() != 2) Fail(source, i, "expected: size 3 or size 5");
      sheet.size = ParseInt(source, i, words[1], 3, 5);
      // The bounds given to ParseInt let 4 through, so it is refused here.
      if (sheet.size != 3 && sheet.size != 5) Fail(source, i, "a tile is 3 or 5 pixels square");
    } else if (words[0] == "walls") {
      if (words.size() != 5 || words[1] != "line" || (words[3] != "fill" && words[3] != "edge") ||
          words[2].size() != 1 || words[4].size() != 1) {
        Fail(source, i, "expected: walls line LETTER fill LETTER, or walls line LETTER edge LETTER");
      }
      sheet.wallEdgeOnly = words[3] == "edge";
      // A '.' is stored as kTransparent, which differs from an empty optional: that means the
      // sheet has no walls line.
      sheet.wallLine = PixelOf(source, i, words[2][0]);
      sheet.wallFill = PixelOf(source, i, words[4][0]);
    } else if (words[0] == "tiles" || words[0] == "block") {
      if (sheet.size == 0) Fail(source, i, "the sheet's size must come before its pictures");
      const int size = sheet.size;
      if (words.size() < 2) Fail(source, i, "expected tile numbers after '" + words[0] + "'");
      // A single word that does not start with a digit is a name. The numbers list then stays
      // empty and one picture is read.
      bool named = words[0] == "tiles" && words.size() == 2 && !std::isdigit(static_cast<unsigned char>(words[1][0]));
      std::vector<int> numbers;
      int across = 0;
      int down = 1;
      if (words[0] == "block") {
        std::size_t x = words.size() == 3 ? words[2].find('x') : std::string::npos;
        if (x == std::string::npos) Fail(source, i, "expected: block FIRST WIDTHxHEIGHT");
        int first = ParseInt(source, i, words[1], 0, 255);
        across = ParseInt(source, i, words[2].substr(0, x), 1, 16);
        down = ParseInt(source, i, words[2].substr(x + 1), 1, 16);
        // Numbers run along the rows, the same order as the tiles vector below: "block 96 4x3"
        // covers 96 to 99, 100 to 103 and 104 to 107.
        for (int n = 0; n < across * down; ++n) numbers.push_back(first + n);
      } else if (!named) {
        numbers = ParseTileList(source, i, words, 1);
        across = static_cast<int>(numbers.size());
      } else {
        across = 1;
      }
      auto rows = takePictureLines(static_cast<std::size_t>(size * down), header);
      std::vector<Tile> tiles(static_cast<std::size_t>(across * down), EmptyTile(size));
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& [lineIndex, text] = rows[r];
        // "tiles" pictures stand apart, separated by blanks; a "block" is one picture.
        std::vector<std::string> parts = words[0] == "block" ? std::vector<std::string>{text} : SplitWords(text);
        std::string joined;
        for (const auto& part : parts) {
          // Checking each part before joining matters: parts of 4 and 6 pixels would also add up
          // to two tiles of 5, with the pixels in the wrong tile.
          if (part.size() != static_cast<std::size_t>(words[0] == "block" ? size * across : size)) {
            Fail(source, lineIndex,
                 "picture row '" + part + "' is " + std::to_string(part.size()) + " pixels wide, expected " +
                     std::to_string(words[0] == "block" ? size * across : size));
          }
          joined += part;
        }
        // Must pass before the loop below indexes joined by column.
        if (joined.size() != static_cast<std::size_t>(size * across)) {
          Fail(source, lineIndex,
               "expected " + std::to_string(across) + " pictures in this row, found " + std::to_string(parts.size()));
        }
        // With size 5 and 4 tiles across, row 7 and column 13 belong to tile row 1 and tile column
        // 2, so to tiles[6], at pixel [2][3].
        const int tileRow = static_cast<int>(r) / size;
        for (int x = 0; x < size * across; ++x) {
          Tile& tile = tiles[static_cast<std::size_t>(tileRow * across + x / size)];
          tile.pixel[r % static_cast<std::size_t>(size)][static_cast<std::size_t>(x % size)] =
              PixelOf(source, lineIndex, joined[static_cast<std::size_t>(x)]);
          tile.line = rows[static_cast<std::size_t>(tileRow * size)].first;
        }
      }
      if (named) {
        if (sheet.named.count(words[1])) Fail(source, header, "picture '" + words[1] + "' is drawn twice");
        sheet.named[words[1]] = tiles[0];
      } else {
        // Tiles are stored one at a time after the test, so a number repeated within one directive
        // fails as well as one drawn earlier.
        for (std::size_t n = 0; n < numbers.size(); ++n) {
          if (sheet.numbered.count(numbers[n])) {
            Fail(source, header, "tile " + std::to_string(numbers[n]) + " is drawn twice");
          }
          sheet.numbered[numbers[n]] = tiles[n];
        }
      }
    } else {
      Fail(source, i, "unknown directive '" + words[0] + "'");
    }
  }
  if (sheet.size == 0) Fail(source, 0, "the sheet names no tile size");
  return sheet;
}

// Two pixels share a byte, so a tile is packed once for each parity of x, ready to be placed
// without shifting. A tile of size 3 takes 2 * 3 * 2 * 2 = 24 bytes and one of size 5 takes 60.
Bytes EncodeTile(const Tile& tile) {
  const int size = tile.size;
  // For an odd size this fits both forms: 5 pixels and one unused nibble fill 3 cells, with the
  // unused nibble first for odd x and last for even x.
  const int cells = (size + 1) / 2;
  Bytes out;
  // Odd x: tile column j is picture pixel x + j, whose cell is (j + 1) / 2 and whose
  // nibble is high for even j. Even x: cell j / 2, low nibble for even j.
  for (int parity = 1; parity >= 0; --parity) {
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < cells; ++c) {
        std::uint8_t value = 0;
        std::uint8_t mask = 0xFF;
        for (int half = 0; half < 2; ++half) {  // 0 = low nibble (even pixel), 1 = high nibble
          int j = parity == 1 ? 2 * c + half - 1 : 2 * c + half;
          // Skips the unused nibble, leaving it transparent. For size 5 that is j = -1 in the
          // first cell of the odd form and j = 5 in the last cell of the even form.
          if (j < 0 || j >= size) continue;
          int colour = tile.pixel[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
          if (colour == kTransparent) continue;
          const int shift = half * 4;
          // A transparent pixel leaves 0 in the value and F in the mask, while a drawn one clears
          // its mask nibble. Red (4) in the high half beside a transparent low half gives value
          // 0x40 and mask 0x0F; black there gives 0x00 and 0x0F, so it stays distinct from
          // transparent.
          value = static_cast<std::uint8_t>(value | (colour << shift));
          mask = static_cast<std::uint8_t>(mask & ~(0x0F << shift));
        }
        out.push_back(value);
        out.push_back(mask);
      }
    }
  }
  return out;
}

// Gaps are filled so that a tile's place follows from its number: with size 3, tile n starts at
// byte 24 * n. Tiles 0 and 3 alone still give four tiles, 96 bytes. The size given must match that
// of the drawn tiles, since it is used just for the gaps.
Bytes EncodeSheet(const std::map<int, Tile>& tiles, int size) {
  Bytes out;
  // An empty map has no last element to read, so it gives an empty sheet.
  const int count = tiles.empty() ? 0 : tiles.rbegin()->first + 1;
  for (int n = 0; n < count; ++n) {
    auto found = tiles.find(n);
    Bytes bytes = EncodeTile(found != tiles.end() ? found->second : EmptyTile(size));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Needed because EncodeSheet silently writes a transparent tile for a missing number. Stops at the
// first one missing.
void CheckTilesPresent(const std::map<int, Tile>& tiles, const std::vector<int>& required,
                       const std::string& sheetName) {
  for (int n : required) {
    if (!tiles.count(n)) Fail(sheetName + ": tile " + std::to_string(n) + " is missing, but the program draws it");
  }
}

// Lists 88 + 1 + 12 = 101 numbers. 88 to 94 are left out, so a sheet without them passes
// CheckTilesPresent and EncodeSheet fills their places.
std::vector<int> RequiredSpriteTiles() {
  std::vector<int> required;
  for (int n = 0; n <= 87; ++n) required.push_back(n);    // figures, fruit, eater, death
  required.push_back(95);                                 // the absent fruit
  for (int n = 96; n <= 107; ++n) required.push_back(n);  // the title artwork
  return required;
}

}  // namespace datagen
