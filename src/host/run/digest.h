// SPDX-License-Identifier: MIT
// SHA-256, for the digests a replay keeps of its data files, its events and
// its pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class Sha256 {
public:
    Sha256();
    void Add(const void* bytes, size_t size);
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    // The digest in lower-case hexadecimal (the hash can take no more bytes).
    std::string Hex();

private:
    void Block(const uint8_t* p);
    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buffer_{};
    size_t used_ = 0;
    uint64_t length_ = 0;
};

// The digest of `bytes`, in hexadecimal.
std::string Sha256Hex(std::string_view bytes);

}  // namespace host
