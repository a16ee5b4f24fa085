// SPDX-License-Identifier: MIT
// Steps of the program's own start-up that the fuzz targets share, and a
// watch on the program heap that turns a read past the end of a loaded file
// into an AddressSanitizer report.
#pragma once

#include <cstdint>

namespace fuzz {

// The service initialisations of the program's start, in its order: timer,
// sound (with the command tail's sound switch), video.
void StartServices();

// Notes where the program heap begins.  Call first in a program body, on
// the fresh heap.
void NoteHeapStart();
// Marks the heap from `end` to its last byte as unreadable: call when the
// block that ends at `end` was the last one taken from the heap and nothing
// more will be taken.
void PoisonHeapAfter(const void* end);
// Makes the whole heap readable again (after the program has ended).
void UnpoisonHeap();

}  // namespace fuzz
