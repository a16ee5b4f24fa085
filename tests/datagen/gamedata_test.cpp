// SPDX-License-Identifier: MIT
// The whole build: every file from the real sources, within the program's heap.
#include "datagen/gamedata.h"

#include <algorithm>
#include <sstream>

#include "datagen_fixture.h"

namespace datagen_test {
namespace {

TEST(GameData, TheRealSourcesGiveEveryFileAndNothingElse) {
  datagen::GameData data = datagen::BuildGameData(datagen::ReadSources(ZUBI_DATA_DIR));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : data.files) names.push_back(name);
  // The list of data files that every build reads, in the order of the map of files.
  std::vector<std::string> expected;
  std::istringstream list(datagen::ReadFileText(std::string(ZUBI_DATA_DIR) + "/files.list"));
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') expected.push_back(line);
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(names, expected);  // SCORES.DAT belongs to the player
  EXPECT_EQ(data.files.at("FONTS.DAT").size(), 1152u);
  EXPECT_EQ(data.files.at("PAT_ADLB.DAT").size(), 11u);
  EXPECT_EQ(data.files.at("MAPTILES.DAT").size() % 24, 0u);
  EXPECT_GT(data.files.at("MAPTILES.DAT").size(), 0x28u * 24);  // up to the empty floor, tile 40
}

TEST(GameData, TheLoadedDataLeavesRoomInTheHeap) {
  datagen::GameData data = datagen::BuildGameData(datagen::ReadSources(ZUBI_DATA_DIR));
  std::size_t loaded = 0;
  for (const char* name : {"MAP.DAT", "MAPTILES.DAT", "SPRITES.DAT", "FONTS.DAT", "THEME.DAT", "PAT_GM.DAT"}) {
    loaded += data.files.at(name).size();
  }
  EXPECT_LE(loaded + datagen::kPictureBytes + datagen::kRecordReserve, std::size_t{datagen::kHeapBytes});
}

TEST(GameData, TheGeneratedFilesMatchTheBuild) {
  // The build writes the files into the game's folder; they are what the sources give.
  datagen::GameData data = datagen::BuildGameData(datagen::ReadSources(ZUBI_DATA_DIR));
  for (const auto& [name, bytes] : data.files) {
    std::string path = std::string(ZUBI_GAME_DIR) + "/" + name;
    std::string text = datagen::ReadFileText(path);
    EXPECT_EQ(datagen::Bytes(text.begin(), text.end()), bytes) << path;
  }
}

}  // namespace
}  // namespace datagen_test
