// SPDX-License-Identifier: MIT
// A radix-2 fast Fourier transform in place, for the band-limiting kernels
// of the mixer and the AdLib and for measuring what the machine sounds.
#pragma once

#include <complex>
#include <vector>

namespace machine {

// Transforms `a` (its size a power of two) in place; the inverse divides by
// the size, so that the inverse of the transform is the input.
void Fft(std::vector<std::complex<double>>& a, bool inverse = false);

// A low-pass of `length` points (a power of two): a Kaiser-windowed sinc
// (window parameter `beta`) cut off at `cutoff` cycles a point, made
// minimum-phase through the real cepstrum (the log magnitude's anticausal
// half folded onto its causal half), so that a step begins at its own time
// with no ringing before it.
std::vector<double> MinimumPhaseLowpass(size_t length, double cutoff, double beta);

}  // namespace machine
