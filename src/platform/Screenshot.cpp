// The libpng writer of screenshots.
#include "platform/Screenshot.h"

#include <png.h>

#include <string_view>

#include "platform/FileSystem.h"

namespace platform {

bool EncodePng(const std::vector<uint32_t>& argb, int width, int height, std::vector<uint8_t>& png) {
    png.clear();
    // A 2×2 picture needs at least 4 words; words past width × height are ignored.
    if (width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words in little-endian memory
    // The first call only measures; the second writes into a buffer of that size.
    png_alloc_size_t size = 0;
    // The row stride is width * 4 bytes, one 32-bit word per pixel; a measured size of zero counts
    // as failure.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), width * 4, nullptr) || size == 0)
        return false;
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, argb.data(), width * 4, nullptr)) {
        png.clear();
        return false;
    }
    // The second call stores the byte count actually written in size, so the buffer is cut to that
    // length.
    png.resize(size);
    return true;
}

namespace {
std::string_view BytesOf(const std::vector<uint8_t>& png) {
    // The view aliases the vector's bytes without copying and is valid only while png lives
    // unchanged.
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}
}  // namespace

bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height) {
    std::vector<uint8_t> png;
    return EncodePng(argb, width, height, png) && WriteFileAtomically(path, BytesOf(png), false) == FileResult::Ok;
}

std::string SaveNewPng(const std::string& stem, const std::vector<uint32_t>& argb, int width, int height,
                       int limit) {
    std::vector<uint8_t> png;
    // Encoding once before the loop gives every attempt the same bytes.
    if (!EncodePng(argb, width, height, png)) return {};
    for (int n = 0; n < limit; ++n) {
        std::string path = stem + std::to_string(n) + ".png";
        FileResult result = CreateNewFile(path, BytesOf(png), false);
        if (result == FileResult::Ok) return path;
        // Exists moves on to the next number; any other failure stops at once. With shot0.png and
        // shot1.png present, stem "shot" writes shot2.png; a limit of 0 or less tries nothing and
        // returns empty.
        if (result != FileResult::Exists) return {};
    }
    return {};
}

}  // namespace platform
