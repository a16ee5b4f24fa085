// SPDX-License-Identifier: MIT
#include "common/program.h"

#include <sanitizer/asan_interface.h>

#include "platform/platform.h"
#include "sound/sound.h"
#include "support/timer.h"
#include "video/video.h"

namespace fuzz {

namespace {
// Marks the unused tail of the program heap as poisoned, so that AddressSanitizer reports a read
// past the last loaded block. The start noted on the fresh heap bounds both the poisoning and its
// removal, and a null start turns both into no-ops.
uint8_t* g_heapStart = nullptr;
}

void StartServices() {
    support::InitTimer();
    sound::InitSound();
    video::InitVideo();
}

void NoteHeapStart() {
    // The first block of a fresh heap is its first byte.
    auto* first = static_cast<uint8_t*>(platform::GetMem(1));
    platform::FreeMem(first, 1);
    g_heapStart = first;
}

void PoisonHeapAfter(const void* end) {
    if (g_heapStart == nullptr) return;
    const auto* p = static_cast<const uint8_t*>(end);
    // One past the heap's last byte, so a block that fills the heap leaves nothing to poison.
    const uint8_t* last = g_heapStart + platform::kHeapBytes;
    if (p < g_heapStart || p >= last) return;
    ASAN_POISON_MEMORY_REGION(p, static_cast<size_t>(last - p));
}

void UnpoisonHeap() {
    if (g_heapStart == nullptr) return;
    ASAN_UNPOISON_MEMORY_REGION(g_heapStart, platform::kHeapBytes);
    g_heapStart = nullptr;
}

}  // namespace fuzz
