// SPDX-License-Identifier: MIT
// The loader of the ".DAT" files and the memory figures of the start-up
// report.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace support {

struct DataBlock {
    uint16_t size = 0;
    platform::Text name;  // at most 8 characters
    uint8_t* data = nullptr;
    uint8_t* end = nullptr;
};

// The file of a base name: its first 8 characters followed by ".DAT".
platform::Text DataFileName(const platform::Text& name);
void LoadDataFile(DataBlock& block, const platform::Text& name);
void FreeDataFile(DataBlock& block);
uint32_t DosFreeBytes();
uint16_t StackFreeBytes();

// The fatal stop of a failed file operation: the DOS error number, and the
// operation and file as the place.
[[noreturn]] void FileError(uint16_t error, const char* operation, const platform::Text& fileName);
// Tests a file operation's result the moment it finishes.
inline void CheckFile(uint16_t error, const char* operation, const platform::Text& fileName) {
    if (error != platform::kDosOk) FileError(error, operation, fileName);
}

}  // namespace support
