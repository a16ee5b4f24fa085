// SPDX-License-Identifier: MIT
// Snapshots of the picture as displayed.
#include "host/output/snapshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// A picture of fewer than 300 lines (the 200-line modes) is saved with every
// line twice, so that it keeps the shape the monitor gives it.
std::string PngOf(machine::Machine& m) {
    if (m.display == nullptr) return {};
    machine::Picture picture;
    m.display->Render(picture);
    if (picture.width <= 0 || picture.height <= 0) return {};

    // A 320x200 picture gets repeat 2: rowBytes is 960 and the buffer takes 960 * 200 * 2 = 384000
    // bytes.
    const int repeat = picture.height < 300 ? 2 : 1;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    std::vector<png_byte> rgb(rowBytes * picture.height * repeat);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* src = &picture.pixels[static_cast<size_t>(y) * picture.width];
        png_byte* row = &rgb[rowBytes * y * repeat];
        for (int x = 0; x < picture.width; ++x) {
            // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the casts drop higher
            // bits, so 0x00AA5500 gives AA, 55, 00.
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        for (int k = 1; k < repeat; ++k) std::copy(row, row + rowBytes, row + rowBytes * k);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height * repeat);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::string png;
    // This call only works out the size; the next one fills the string. Row stride 0 means packed
    // rows, as rowBytes lays them out.
    if (png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) {
        png.resize(size);
        if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) png.clear();
        // After a failed write png is empty, and the minimum keeps it empty whatever size holds.
        png.resize(std::min<size_t>(png.size(), size));
    }
    png_image_free(&image);
    return png;
}

bool SavePng(machine::Machine& m, const std::string& path) {
    const std::string png = PngOf(m);
    if (png.empty()) return false;
    // Opened only once the PNG is ready, so a missing picture leaves an existing file untouched.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that it runs even after a short write; the partial file is then
    // removed.
    if (std::fclose(f) == 0 && written) return true;
    std::remove(path.c_str());
    return false;
}

}  // namespace host
