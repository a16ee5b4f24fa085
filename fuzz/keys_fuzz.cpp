// SPDX-License-Identifier: MIT
// The terminal's key decoder as the program runs it: the bytes come through
// a file descriptor that the decoder reads itself when a wait has seen
// input, as it reads the terminal.  The first byte of the input says where
// the rest is cut into writes, and whether the wait for the rest of a
// sequence is over after each; at the end the writing side hangs up.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/frontend/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr size_t kCuts[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 64, 255, 256, 257, 1024, 4096};
    const size_t cut = kCuts[data[0] & 0x0F];
    const bool force = (data[0] & 0x10) != 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
    auto keys = host::term::KeyDecoder::ForReading(fds[0]);
    std::vector<host::InputEvent> events;
    // What the program does when its wait sees input: the next Take reads.
    auto takeAll = [&] {
        int waiting = 0;
        do {
            keys->InputWaiting();
            keys->Take(events, force);
        } while (::ioctl(fds[0], FIONREAD, &waiting) == 0 && waiting > 0);
        events.clear();
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t at = 0; at < bytes.size(); at += cut) {
        const std::string_view piece = bytes.substr(at, cut);
        if (::write(fds[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
        takeAll();
    }
    ::close(fds[1]);
    takeAll();
    keys->Take(events, true);
    keys.reset();
    ::close(fds[0]);
    return 0;
}
