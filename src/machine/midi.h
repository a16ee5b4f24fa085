// SPDX-License-Identifier: MIT
// Where the bytes of the MIDI interface go: a synthesiser, a MIDI port of
// the host, a file.  Each byte arrives at the emulated time it is written;
// the mixer has rendered up to that time already, so a synthesiser that
// plays into the mix starts the note at the right sample.
#pragma once

#include <cstdint>

namespace machine {

class MidiSink {
public:
    virtual ~MidiSink() = default;
    virtual void Byte(uint8_t byte) = 0;
    // No more bytes will come (flush, close).  Called once.
    virtual void Close() {}
};

}  // namespace machine
