// SPDX-License-Identifier: MIT
// A recorded script names the AdLib emulator of its run and reads back as
// the events it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/run/input.h"
#include "host/run/options.h"

namespace {

TEST(Recording, TheHeaderNamesTheAdlibEmulatorAndTheScriptReadsBack) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zubi-record-" + std::to_string(::getpid()) + ".txt")).string();
    for (machine::OplEmulator e : {machine::OplEmulator::Accurate, machine::OplEmulator::Fast}) {
        machine::Machine m(machine::MachineType::Vga, machine::ClockMode::Virtual);
        host::StartRecording(path, host::OplName(e));
        host::Deliver(m, *host::ParseEvent("Enter"));
        host::StopRecording();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "# zubi input script: TICK EVENT\n# recorded with --opl=" +
                                  std::string(host::OplName(e)) + "\n0 Enter\n");
        std::vector<host::ScriptLine> lines;
        EXPECT_FALSE(host::LoadScript(path, lines));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].event.name, "Enter");
    }
    std::filesystem::remove(path);
}

}  // namespace
