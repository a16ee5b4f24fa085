// SPDX-License-Identifier: MIT
// Silence costs nothing: the loudspeaker's thread sleeps after 0.1 s of
// silent frames and wakes at the first sound, and a run that shows nothing
// keeps the machine's time in slots meanwhile, then follows the host's clock
// again without a burst of timer periods.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "host/output/audio_out.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "support/timer.h"

namespace {

constexpr size_t kBlock = 480;  // 10 ms of frames

TEST(QuietAudio, TheDeviceSleepsAfterATenthOfASecondOfSilenceAndWakesAtTheFirstSound) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<bool> told;
    auto audio = host::OpenSdlAudio([&](bool quiet) { told.push_back(quiet); });
    ASSERT_TRUE(audio);
    const std::vector<int16_t> silence(kBlock * 2, -2);  // within two steps of 0
    std::vector<int16_t> tone(kBlock * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 20) % 2 ? 3000 : -3000;

    for (int i = 0; i < 9; ++i) audio->Write(silence.data(), kBlock);
    EXPECT_TRUE(told.empty());
    audio->Write(silence.data(), kBlock);
    EXPECT_EQ(told, std::vector<bool>{true});
    for (int i = 0; i < 50; ++i) audio->Write(silence.data(), kBlock);
    EXPECT_EQ(told, std::vector<bool>{true});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the callback is asleep now
    audio->Write(tone.data(), kBlock);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    for (int i = 0; i < 10; ++i) audio->Write(silence.data(), kBlock);
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    audio->Close();  // with the callback asleep
}

// Pacing ended while emulated time trails the host's by 40 ms (ten timer
// periods): the periods go on at the host's pace from there, none of the ten
// it trails by are made up at once.  Each halt brings at least one period,
// and never more than the host's time since the end of the pacing holds (a
// halt the loaded host calls late may bring two or three, by the host's
// clock; a burst would bring ten more than that clock).
TEST(QuietAudio, EndingThePacingDeliversNoBurstOfPeriods) {
    const auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Real, {}});
    machine::Machine& m = pc->machine();
    m.SetTimerDivisor(support::kRunningDivisor, true);
    m.PaceInSlots(50000000);
    m.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const uint64_t periodNs = machine::ClocksToNs(support::kRunningDivisor);
    const uint64_t start = machine::MonotonicNow();
    m.PaceInSlots(0);
    const uint64_t first = m.Ticks();
    for (int i = 0; i < 24; ++i) {
        const uint64_t before = m.Ticks();
        m.Idle();
        ASSERT_GE(m.Ticks(), before + 1) << "halt " << i;
        // The period under way when the pacing ended, and one for each
        // whole period of the host's clock since.
        const uint64_t due = (machine::MonotonicNow() - start) / periodNs + 2;
        ASSERT_LE(m.Ticks() - first, due) << "halt " << i;
    }
    EXPECT_GE(machine::MonotonicNow() - start, 90000000u);  // 24 periods of 4.17 ms
}

// The wake-ups of every thread of a process so far.
uint64_t WakeUpsOf(pid_t pid) {
    uint64_t n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t run = 0, wait = 0, slices = 0;
        if (in >> run >> wait >> slices) n += slices;
    }
    return n;
}

TEST(QuietAudio, TheSilentTitleWithTheLoudspeakerWakesTheHostAboutTwentyTimesASecond) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    const std::string out = dir.path() + "/out.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::execl(ZUBI_BINARY, ZUBI_BINARY, "--display=none", "--clock=real", "--max-ticks=1000000", "--audio=sdl",
                "--midi=none", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The program has loaded when its memory report is out (however long
    // a loaded host takes for that); a second later it waits on the title.
    const auto loading = std::chrono::steady_clock::now();
    while (dir.Read("out.txt").find("Press any key to continue") == std::string::npos &&
           std::chrono::steady_clock::now() - loading < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Wake-ups a second, over the time the host really gave the count.
    const uint64_t before = WakeUpsOf(pid);
    const uint64_t from = machine::MonotonicNow();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const uint64_t wakeUps = WakeUpsOf(pid) - before;
    const double seconds = static_cast<double>(machine::MonotonicNow() - from) / 1e9;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_NE(dir.Read("out.txt").find("Press any key to continue"), std::string::npos) << "the program never loaded";
    EXPECT_LT(static_cast<double>(wakeUps) / seconds, 40)
        << wakeUps << " in " << seconds << " s; the loudspeaker's thread alone would wake 190 times a second";
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
