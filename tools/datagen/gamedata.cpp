// SPDX-License-Identifier: MIT
#include "datagen/gamedata.h"

#include <algorithm>
#include <sstream>

#include "datagen/screens.h"

namespace datagen {

// Turns the text sources into the game's binary files, held in memory by file name. BuildGameData
// parses one source after another, checks each result before going on, and encodes once all parts
// are accepted. The finished GameData then goes to WriteGameFiles and SizeReport, which just read
// it. DataHeapBytes serves both the size limit and the report, so the two agree on what counts as
// loaded.
const std::vector<std::string>& SourceFileNames() {
  static const std::vector<std::string> kNames{"maze.txt",  "maptiles.txt", "sprites.txt", "font.txt",
                                               "theme.txt", "patches.txt",  "texts.txt"};
  return kNames;
}

Sources ReadSources(const std::string& dataDir) {
  auto read = [&](const std::string& name) { return ReadSource(dataDir + "/" + name, "data/" + name); };
  // The braces fill Sources by position, so this order must match the order of its members.
  return Sources{read("maze.txt"),  read("maptiles.txt"), read("sprites.txt"), read("font.txt"),
                 read("theme.txt"), read("patches.txt"),  read("texts.txt")};
}

namespace {

// Needs the four data files and the four patch files in data.files, since at() throws on a missing
// name. The theme counts by its tracks' event bytes, not by the size of THEME.DAT.
int DataHeapBytes(const GameData& data) {
  int bytes = 0;
  for (const char* name : {"MAP.DAT", "MAPTILES.DAT", "SPRITES.DAT", "FONTS.DAT"}) {
    bytes += static_cast<int>(data.files.at(name).size());
  }
  for (const ThemeTrack& track : data.theme.tracks) bytes += static_cast<int>(track.events.size());
  // The patch files count once, at the size of the largest: sizes 300, 500, 200 and 400 add 500.
  int patch = 0;
  for (const char* name : {"PAT_ADLB.DAT", "PAT_GM.DAT", "PAT_MT32.DAT", "PAT_CUST.DAT"}) {
    patch = std::max(patch, static_cast<int>(data.files.at(name).size()));
  }
  return bytes + patch;
}

}  // namespace

GameData BuildGameData(const Sources& sources) {
  GameData data;
  data.maze = ParseMaze(sources.maze);
  CheckMaze(data.maze);

  data.mapSheet = ParsePictureSheet(sources.mapTiles);
  if (data.mapSheet.size != 3) Fail(sources.mapTiles.name + ": the map's tiles are 3 x 3 (size 3)");
  data.map = BuildMapTiles(data.maze, data.mapSheet);

  data.spriteSheet = ParsePictureSheet(sources.sprites);
  if (data.spriteSheet.size != 5) Fail(sources.sprites.name + ": the sprites are 5 x 5 (size 5)");
  // EncodeSheet receives the numbered tiles alone, so a named picture would be left out of
  // SPRITES.DAT without a word.
  if (!data.spriteSheet.named.empty()) {
    Fail(sources.sprites.name + ": the sprite sheet numbers its tiles; '" + data.spriteSheet.named.begin()->first +
         "' is a name");
  }
  CheckTilesPresent(data.spriteSheet.numbered, RequiredSpriteTiles(), "sprites");

  data.font = ParseFont(sources.font);
  CheckScreenTexts(data.font);

  data.theme = ParseTheme(sources.theme);
  CheckTheme(data.theme);
  data.patches = ParsePatches(sources.patches);
  // Joins two sources, so it has to wait until both the theme and the patches are parsed.
  for (const ThemeTrack& track : data.theme.tracks) CheckInstrument(data.patches, track.instrument, track.name);

  data.texts = ParseTexts(sources.texts);
  CheckTexts(data.texts, sources.texts.name);

  Bytes map = EncodeMap(data.map);
  // Decoding the fresh bytes proves that the run lengths add up to 28 * 31 = 868 cells; the values
  // are not compared.
  std::vector<int> decoded = DecodeMap(map);
  if (decoded.size() != kMazeColumns * kMazeRows)
    Fail("MAP.DAT would describe " + std::to_string(decoded.size()) + " cells");
  data.files["MAP.DAT"] = map;
  data.files["MAPTILES.DAT"] = EncodeSheet(data.map.tiles, 3);
  data.files["SPRITES.DAT"] = EncodeSheet(data.spriteSheet.numbered, 5);
  data.files["FONTS.DAT"] = EncodeFont(data.font);
  // Called for its size check; the decoded font is dropped.
  DecodeFont(data.files["FONTS.DAT"]);
  data.files["THEME.DAT"] = EncodeTheme(data.theme);
  data.files["PAT_ADLB.DAT"] = data.patches.adlib;
  data.files["PAT_GM.DAT"] = EncodeMidiTable(data.patches.midi.at("gm"));
  data.files["PAT_MT32.DAT"] = EncodeMidiTable(data.patches.midi.at("mt32"));
  data.files["PAT_CUST.DAT"] = EncodeMidiTable(data.patches.midi.at("custom"));
  data.files["TEXTS.DAT"] = EncodeTexts(data.texts);

  // 27648 - 16000 - 768 leaves 10880 bytes.
  const int room = kHeapBytes - kPictureBytes - kRecordReserve;
  if (DataHeapBytes(data) > room) {
    Fail("the loaded data takes " + std::to_string(DataHeapBytes(data)) + " heap bytes; beside the two pictures only " +
         std::to_string(room) + " are free\n" + SizeReport(data));
  }
  return data;
}

void WriteGameFiles(const GameData& data, const std::string& outDir) {
  for (const auto& [name, bytes] : data.files) WriteFileBytes(outDir + "/" + name, bytes);
}

std::string SizeReport(const GameData& data) {
  std::ostringstream out;
  for (const auto& [name, bytes] : data.files) out << "  " << name << ": " << bytes.size() << " bytes\n";
  const int heap = DataHeapBytes(data);
  // The reserve is not subtracted here, so data that passed the limit shows at least 768 bytes
  // left.
  out << "  heap: " << kPictureBytes << " (pictures) + " << heap << " (loaded data) = " << kPictureBytes + heap
      << " of " << kHeapBytes << " bytes, " << kHeapBytes - kPictureBytes - heap << " left for the program's records\n";
  out << "  maze: " << data.map.wallTileCount << " wall and door pictures; theme: " << data.theme.tracks.size()
      << " tracks, " << ThemeSeconds(data.theme) << " s\n";
  return out.str();
}

}  // namespace datagen
