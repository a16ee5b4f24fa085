// SPDX-License-Identifier: MIT
// A radix-2 fast Fourier transform in place, for the mixer's band-limiting
// kernel and for measuring what the machine sounds.
#pragma once

#include <complex>
#include <vector>

namespace machine {

// Transforms `a` (its size a power of two) in place; the inverse divides by
// the size, so that the inverse of the transform is the input.
void Fft(std::vector<std::complex<double>>& a, bool inverse = false);

}  // namespace machine
