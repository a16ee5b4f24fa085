// SPDX-License-Identifier: MIT
// The host's ends of the mixed sound of the virtual PC: the loudspeaker
// through SDL audio and WAV files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/mixer.h"

namespace host {

// The loudspeaker: a small ring of frames that the main flow fills and the
// audio callback empties.  nullptr (with a message) when no device opens.
// After 0.1 s of silence the device's thread sleeps until sound comes;
// `onQuiet` is told (true) when it falls asleep and (false) when it wakes.
std::unique_ptr<machine::AudioSink> OpenSdlAudio(std::function<void(bool quiet)> onQuiet = {});
// A 16-bit stereo WAV file at the mixer's rate; the header is completed at
// Close.  nullptr (with a message) when the file cannot be created; a
// failure to write it is told as for every output file (output_file.h).
std::unique_ptr<machine::AudioSink> OpenWavFile(const std::string& path);
// The 44 bytes of a WAV header for `dataBytes` bytes of 16-bit stereo.
std::string WavHeader(uint32_t dataBytes);

}  // namespace host
