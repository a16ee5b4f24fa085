// SPDX-License-Identifier: MIT
// Keys of the player's own on the terminal: a key bound in the config file
// gives its action (the PC key of a game action, the volume, the pause),
// and the host's signs stand on the terminal's last line.
#include <gtest/gtest.h>

#include <string>

#include "e2e/hardening.h"
#include "harness/harness.h"
#include "host/run/options.h"

namespace {

TEST(TerminalBindings, BoundKeysGiveTheirActionsAndTheSignsStandOnTheLastLine) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("zubi.conf", "bind = esc:Q\nbind = volume-down:V\nbind = pause:P\n");
    const auto run = hardening::TypeOnTerminal(
        hardening::ZubiCommand({"--display=terminal", "--clock=real", "--audio=none", "--midi=none",
                                "--config=zubi.conf", "--record=rec.txt"}),
        dir.path(),
        [typed = 0](int ms) mutable -> std::string {
            // The volume, the pause, the key that ends it, and Esc on the
            // title, which leaves: a second apart, each once.
            static constexpr const char* kKeys[] = {"v", "p", "z", "q"};
            if (typed < 4 && ms >= 3000 + 1000 * typed) return kKeys[typed++];
            return {};
        },
        30000);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.terminalModesRestored);
    EXPECT_NE(run.output.find("\x1b[0;7mzubi: volume "), std::string::npos);
    EXPECT_NE(run.output.find("\x1b[0;7mzubi: paused; a key goes on\x1b[0m"), std::string::npos);
    // The program saw Esc, and none of the keys bound.
    const std::string rec = dir.Read("rec.txt");
    EXPECT_NE(rec.find(" Esc\n"), std::string::npos)
        << rec << host::Printable(run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0), 3000);
    for (const char* key : {" q\n", " Q\n", " v\n", " p\n", " z\n"}) EXPECT_EQ(rec.find(key), std::string::npos) << rec;
}

}  // namespace
