// SPDX-License-Identifier: MIT
#include "support/datafile.h"

namespace support {

void FileError(uint16_t error, const char* operation, const platform::Text& fileName) {
    platform::Text place(operation);
    place += ' ';
    place += fileName;
    platform::RunError(static_cast<uint8_t>(error), place);
}

platform::Text DataFileName(const platform::Text& name) {
    platform::Text fileName = name;
    fileName.Cut(8);
    fileName += ".DAT";
    return fileName;
}

void LoadDataFile(DataBlock& block, const platform::Text& name) {
    block.name = name;
    block.name.Cut(8);
    const platform::Text fileName = DataFileName(name);

    // Plain byte files open for reading and writing, as the run-time's
    // default file mode asks: a read-only file cannot be opened.
    uint16_t handle = 0;
    CheckFile(platform::DosOpen(fileName, platform::kOpenReadWrite, handle), "opening", fileName);
    uint32_t length = 0, start = 0;
    CheckFile(platform::DosSeek(handle, 0, platform::kSeekEnd, length), "sizing", fileName);
    CheckFile(platform::DosSeek(handle, 0, platform::kSeekStart, start), "sizing", fileName);
    block.size = static_cast<uint16_t>(length);  // the length modulo 65,536
    block.data = static_cast<uint8_t*>(platform::GetMem(block.size));
    block.end = block.data + block.size;
    uint16_t done = 0;
    CheckFile(platform::DosRead(handle, block.data, block.size, done), "reading", fileName);
    if (done != block.size) FileError(100, "reading", fileName);
    CheckFile(platform::DosClose(handle), "closing", fileName);
}

void FreeDataFile(DataBlock& block) { platform::FreeMem(block.data, block.size); }

uint32_t DosFreeBytes() {
    uint16_t segment = 0, largest = 0;
    // 0xFFFF paragraphs cannot be had: DOS answers with the largest free block.
    if (platform::DosAllocate(0xFFFF, segment, largest) == platform::kDosOk) {
        platform::DosFree(segment);
    }
    return static_cast<uint32_t>(largest) * 16;
}

uint16_t StackFreeBytes() { return platform::StackFree(); }

}  // namespace support
