// SPDX-License-Identifier: MIT
// The three MIDI patch sets are three sets: the custom device is worth
// choosing over General MIDI.
#include "datagen/gamedata.h"

#include "datagen_fixture.h"

namespace datagen_test {
namespace {

TEST(PatchSets, CustomIsASetOfItsOwn) {
  datagen::GameData data = datagen::BuildGameData(datagen::ReadSources(ZUBI_DATA_DIR));
  const datagen::Bytes& gm = data.files.at("PAT_GM.DAT");
  const datagen::Bytes& custom = data.files.at("PAT_CUST.DAT");
  ASSERT_EQ(gm.size(), custom.size());
  // The tune's three instruments and the three effects' programs.
  for (std::size_t byte : {0, 1, 2, 9, 10, 11}) EXPECT_NE(gm[byte], custom[byte]) << "patch byte " << byte;
}

}  // namespace
}  // namespace datagen_test
