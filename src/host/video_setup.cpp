// The display hardware of the virtual PC: the adapter of the machine type,
// the NMI mask, the video BIOS with the ROM identity bytes, and the
// renderer that the front ends and the snapshots look through.
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/session.h"
#include "machine/adapter.h"
#include "machine/renderer.h"
#include "machine/video_bios.h"

namespace host {

void InstallVideo(machine::Machine& m, const Options&) {
    // The machine type is the machine's own (the options chose it when the
    // machine was made).
    auto& adapter = m.Add<machine::Adapter>(m, m.type());
    adapter.MapPorts();
    m.Add<machine::NmiMask>(m, m.type()).MapPorts();
    m.Add<machine::VideoBios>(m, adapter).Install();
    m.display = &m.Add<machine::Renderer>(m, adapter);
}

namespace {

// A picture of fewer than 300 lines (the 200-line modes) is saved with every
// line twice, so that it keeps the shape the monitor gives it.
int LineRepeat(const machine::Picture& picture) { return picture.height < 300 ? 2 : 1; }

void WriteRows(png_structp png, const machine::Picture& picture) {
    const int repeat = LineRepeat(picture);
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* src = &picture.pixels[static_cast<size_t>(y) * picture.width];
        for (int x = 0; x < picture.width; ++x) {
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        for (int k = 0; k < repeat; ++k) png_write_row(png, row.data());
    }
}

}  // namespace

bool SavePng(machine::Machine& m, const std::string& path) {
    if (m.display == nullptr) return false;
    machine::Picture picture;
    m.display->Render(picture);
    if (picture.width <= 0 || picture.height <= 0) return false;

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height * LineRepeat(picture)), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    WriteRows(png, picture);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace host
