// SPDX-License-Identifier: MIT
// A host front end: shows the machine's picture and feeds it keys and stick
// positions.  The window, the terminal and the web page are front ends; with
// none, nothing is shown and nothing of SDL or the terminal is touched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/run/options.h"
#include "machine/machine.h"

namespace host {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Takes pending host events (keys, stick, window close) into the machine.
    virtual void Poll() {}
    // A display frame is due: present the picture if it changed.
    virtual void Frame() {}
    // Waits until the monotonic clock reads deadlineNs or an event arrives.
    // Answers false when the front end cannot wait for events itself.
    virtual bool WaitUntil(uint64_t /*deadlineNs*/) { return false; }
    // Takes a byte of the program's console text (answers false: it goes
    // to standard output).
    virtual bool ConsoleByte(uint8_t /*byte*/) { return false; }
    // Keeps the picture of emulated tick `tick` as snapshot `path` itself
    // (answers false: the session saves the file).
    virtual bool KeepSnap(const std::string& /*path*/, uint64_t /*tick*/) { return false; }
    // How far emulated time may trail the host's while no sound plays as it
    // happens (Machine::PaceInSlots): the front end shows no more pictures
    // a second than this allows anyway.  0: it must follow the host closely.
    virtual uint64_t PaceSlotNs() const { return 0; }
    // Gives the host back what the front end took (terminal modes, window).
    // Safe to call more than once, and from any way out of the program.
    virtual void Shutdown() {}
};

}  // namespace host
