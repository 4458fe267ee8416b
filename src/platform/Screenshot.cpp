// The libpng writer of screenshots.
#include "platform/Screenshot.h"

#include <png.h>

namespace platform {

bool SavePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height) {
    if (width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words in little-endian memory
    return png_image_write_to_file(&image, path.c_str(), 0, argb.data(), width * 4, nullptr) != 0;
}

}  // namespace platform
