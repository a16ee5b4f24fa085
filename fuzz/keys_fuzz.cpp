// SPDX-License-Identifier: MIT
// The terminal's key decoder, fed any bytes: the first byte of the input
// says where the rest is cut into reads, and whether the wait for the rest
// of a sequence is over after each.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned cut = data[0] % 16 + 1;
    const bool force = (data[0] & 0x10) != 0;
    auto keys = host::term::KeyDecoder::ForBytes((data[0] & 0x20) ? "screen" : "xterm");
    if (!keys) return 0;
    std::vector<host::InputEvent> events;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (size_t at = 0; at < bytes.size(); at += cut) {
        keys->Push(bytes.substr(at, cut));
        keys->Take(events, force);
    }
    keys->Take(events, true);
    return 0;
}
