// SPDX-License-Identifier: MIT
// zubi-sfcut: cuts a SoundFont 2 file down to the presets the game can play
// on its MIDI devices, for the web page's synthesiser.
//
//   zubi-sfcut IN.sf2 OUT.sf2 --patches GM.DAT MT32.DAT CUSTOM.DAT --bytes LIST --drums LIST
//   zubi-sfcut IN.sf2 --list
//
// The patch files are the game's (PAT_GM.DAT, PAT_MT32.DAT, PAT_CUST.DAT):
// the program at each of their bytes in --bytes (the ones the game sends as
// program changes) is kept, the MT-32's through the General MIDI program
// that stands in for it; --drums are the keys the game plays on the drum
// channel, kept of the standard kit (bank 128, program 0).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/output/mt32_map.h"
#include "sfcut.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<int> Numbers(const std::string& list, int most) {
  std::vector<int> out;
  std::stringstream s(list);
  std::string item;
  while (std::getline(s, item, ',')) {
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v < 0 || v > most)
      throw std::runtime_error("not a number from 0 to " + std::to_string(most) + ": " + item);
    out.push_back(static_cast<int>(v));
  }
  return out;
}

int Usage() {
  std::fputs(
      "usage: zubi-sfcut IN.sf2 OUT.sf2 --patches GM.DAT MT32.DAT CUSTOM.DAT --bytes LIST --drums LIST\n"
      "       zubi-sfcut IN.sf2 --list\n",
      stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[1] == "--list") {
      for (const sfcut::Keep& p : sfcut::Presets(ReadFile(args[0]))) std::printf("%d:%d\n", p.bank, p.program);
      return 0;
    }
    if (args.size() != 10 || args[2] != "--patches" || args[6] != "--bytes" || args[8] != "--drums") return Usage();
    const std::vector<int> bytes = Numbers(args[7], 255);
    std::set<int> programs;
    for (int f = 0; f < 3; ++f) {
      const std::string patch = ReadFile(args[3 + f]);
      for (int b : bytes) {
        if (static_cast<size_t>(b) >= patch.size())
          throw std::runtime_error(args[3 + f] + " has no byte " + std::to_string(b));
        const int program = static_cast<uint8_t>(patch[static_cast<size_t>(b)]) & 0x7F;
        programs.insert(f == 1 ? host::kMt32ToGm[program] : program);
      }
    }
    std::vector<sfcut::Keep> keep;
    for (int p : programs) keep.push_back({0, p, {}});
    keep.push_back({128, 0, Numbers(args[9], 127)});
    const std::string out = sfcut::Cut(ReadFile(args[0]), keep);
    std::ofstream file(args[1], std::ios::binary);
    if (!file.write(out.data(), static_cast<std::streamsize>(out.size())) || !file.flush())
      throw std::runtime_error("cannot write " + args[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zubi-sfcut: %s\n", e.what());
    return 1;
  }
}
