// SPDX-License-Identifier: MIT
// Standard output that nobody reads any more (`zubi ... | head -c 10`): the
// console text is lost, the run goes on to its end and its trace is whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "e2e/hardening.h"

namespace {

// Runs the command in `dir` with standard output a pipe whose reading end
// is closed before it starts, SIGPIPE at its default as a shell leaves it.
// Answers the exit code (128 + signal), or -1 when it did not end in time.
int RunIntoClosedPipe(const std::vector<std::string>& command, const std::string& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    ::close(fds[0]);
    const pid_t pid = hardening::Spawn(command, dir, fds[1]);
    ::close(fds[1]);
    for (int ms = 0; ms < 20000; ms += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(ClosedOutput, TheRunGoesOnToItsEndWithItsWholeTrace) {
    const std::vector<std::string> args = {"--display=none", "--clock=virtual", "--input=script.txt",
                                           "--trace=trace.txt"};
    // Esc on the title, and a game played to the end of its console text.
    for (const char* script : {"100 Esc\n", "100 Enter\n300 Esc\n700 Esc\n1200 Esc\n"}) {
        harness::ScratchDir reference;
        reference.CopyGameData();
        reference.Write("script.txt", script);
        const auto normal = hardening::RunPlain(hardening::ZubiCommand(args), reference.path(), nullptr, 20000);
        ASSERT_EQ(normal.exitCode, 0) << script;

        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("script.txt", script);
        EXPECT_EQ(RunIntoClosedPipe(hardening::ZubiCommand(args), dir.path()), 0) << script;
        EXPECT_EQ(dir.Read("trace.txt"), reference.Read("trace.txt")) << script;
    }
}

}  // namespace
