// SPDX-License-Identifier: MIT
#include "machine/fft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace machine {

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    // j counts in bit-reversed order beside i, its carry running from the top bit down: for n = 8,
    // i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j exchanges a pair once; a second swap
    // would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // A pass's twiddle factors are the same for each of its blocks: made
    // once a pass.
    std::vector<std::complex<double>> twiddle(n / 2);
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2 : -2) * M_PI / static_cast<double>(len);
        for (size_t k = 0; k < len / 2; ++k) twiddle[k] = std::polar(1.0, angle * static_cast<double>(k));
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = twiddle[k];
                const std::complex<double> x = a[i + k], y = a[i + k + len / 2] * w;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
    }
    if (inverse)
        for (auto& v : a) v /= static_cast<double>(n);
}

namespace {
double BesselI0(double x) {
    // Sums the power series, getting a term from the one before it, so no factorial is formed that
    // could overflow.
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}
}  // namespace

std::vector<double> MinimumPhaseLowpass(size_t length, double cutoff, double beta) {
    // The zero padding samples the spectrum finely, which keeps wrap-around in the cepstrum small.
    const size_t fftSize = length * 8;
    std::vector<std::complex<double>> a(fftSize);
    for (size_t n = 0; n < length; ++n) {
        const double u = static_cast<double>(n) - (length - 1) / 2.0;
        const double x = u / ((length - 1) / 2.0);
        const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1 - x * x))) / BesselI0(beta);
        a[n] = (u == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * u) / (M_PI * u)) * window;
    }
    Fft(a, false);
    // Drops the phase; the floor keeps the logarithm finite where the response is zero.
    for (auto& v : a) v = std::log(std::max(std::abs(v), 1e-12));
    Fft(a, true);
    // Entries 0 and fftSize / 2 are their own mirror images and stay as they are: with length 4,
    // entries 1 to 15 double and 31 to 17 become zero.
    for (size_t n = 1; n < fftSize / 2; ++n) {
        a[n] *= 2;
        a[fftSize - n] = 0;
    }
    Fft(a, false);
    for (auto& v : a) v = std::exp(v);
    Fft(a, true);
    std::vector<double> out(length);
    for (size_t n = 0; n < length; ++n) out[n] = a[n].real();
    return out;
}

}  // namespace machine
