// SPDX-License-Identifier: MIT
// zubi-datagen: builds the game's data files from the readable sources in data/.
//
//   zubi-datagen --data DIR [--out DIR] [--preview DIR] [--icons DIR] [--report]
//
// --out writes MAP.DAT, MAPTILES.DAT, SPRITES.DAT, FONTS.DAT, THEME.DAT, the four patch
// files and TEXTS.DAT; --preview draws PNG pictures of everything; --icons draws the
// program's icon (icon.txt) as SVG, at every size of the desktop's icon theme and as the window's icon. A broken
// constraint stops it with a message that names the place, and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "datagen/gamedata.h"
#include "datagen/icon.h"
#include "datagen/preview.h"

int main(int argc, char** argv) {
  std::string dataDir, outDir, previewDir, iconDir;
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zubi-datagen: %s needs a directory\n", argv[i]);
        std::exit(2);
      }
      target = argv[++i];
    };
    if (std::strcmp(argv[i], "--data") == 0) {
      value(dataDir);
    } else if (std::strcmp(argv[i], "--out") == 0) {
      value(outDir);
    } else if (std::strcmp(argv[i], "--preview") == 0) {
      value(previewDir);
    } else if (std::strcmp(argv[i], "--icons") == 0) {
      value(iconDir);
    } else if (std::strcmp(argv[i], "--report") == 0) {
      report = true;
    } else {
      std::fprintf(stderr, "usage: zubi-datagen --data DIR [--out DIR] [--preview DIR] [--icons DIR] [--report]\n");
      return 2;
    }
  }
  if (dataDir.empty() || (outDir.empty() && previewDir.empty() && iconDir.empty() && !report)) {
    std::fprintf(stderr, "usage: zubi-datagen --data DIR [--out DIR] [--preview DIR] [--icons DIR] [--report]\n");
    return 2;
  }
  try {
    datagen::GameData data = datagen::BuildGameData(datagen::ReadSources(dataDir));
    if (!outDir.empty()) datagen::WriteGameFiles(data, outDir);
    if (report) std::printf("%s", datagen::SizeReport(data).c_str());
    if (!iconDir.empty()) {
      std::error_code ignored;
      std::filesystem::create_directories(iconDir, ignored);
      datagen::WriteIcons(datagen::ParseDrawing(datagen::ReadSource(dataDir + "/icon.txt", "data/icon.txt")), iconDir);
    }
    if (!previewDir.empty()) {
      std::error_code ignored;
      std::filesystem::create_directories(previewDir, ignored);
      std::printf("preview:\n%s", datagen::WritePreviews(data, previewDir).c_str());
    }
  } catch (const datagen::DataError& error) {
    std::fprintf(stderr, "zubi-datagen: error: %s\n", error.what());
    return 1;
  }
  return 0;
}
