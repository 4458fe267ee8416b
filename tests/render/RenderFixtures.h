// Tiny independent encoders of the art formats, and a reference painter, for the decoder
// tests: an image is a grid of pixels where 0 means "not covered".
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/ArtDecode.h"
#include "render/Pixel.h"

namespace fixture {

struct Image {
    int width = 0, height = 0;
    std::vector<uint16_t> px;
    Image(int w, int h) : width(w), height(h), px(size_t(w) * h, 0) {}
    uint16_t& at(int x, int y) { return px[size_t(y) * width + x]; }
    uint16_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// A pattern with holes so that runs, skips and transparent columns all occur.
inline Image Pattern(int w, int h, uint16_t seed) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool hole = ((x * 7 + y * 3) % 11) < 3;
            img.at(x, y) = hole ? 0 : uint16_t(((x * 131 + y * 37 + seed) % 0x7FFF) | 1);
        }
    return img;
}

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Static art: header, row table in words from its end, rows of (skip, length, pixels) ended
// by a zero-length run.
inline std::vector<uint8_t> EncodeStatic(const Image& img) {
    std::vector<uint16_t> data;
    std::vector<uint16_t> rows;
    for (int y = 0; y < img.height; ++y) {
        rows.push_back(uint16_t(data.size()));
        int col = 0, x = 0;
        while (x < img.width) {
            if (img.at(x, y) == 0) {
                ++x;
                continue;
            }
            int start = x;
            while (x < img.width && img.at(x, y) != 0) ++x;
            data.push_back(uint16_t(start - col));
            data.push_back(uint16_t(x - start));
            for (int i = start; i < x; ++i) data.push_back(img.at(i, y));
            col = x;
        }
        data.push_back(0);
        data.push_back(0);
    }
    std::vector<uint8_t> out;
    Put32(out, uint32_t(data.size() * 2));
    Put16(out, uint16_t(img.width));
    Put16(out, uint16_t(img.height));
    for (uint16_t r : rows) Put16(out, r);
    for (uint16_t w : data) Put16(out, w);
    return out;
}

// Gump art: row offsets in 4-byte units from the record start, rows of (colour, count).
inline std::vector<uint8_t> EncodeGump(const Image& img, int32_t* extra) {
    std::vector<uint32_t> words(size_t(img.height), 0);
    for (int y = 0; y < img.height; ++y) {
        words[size_t(y)] = uint32_t(words.size());
        int x = 0;
        while (x < img.width) {
            int start = x;
            while (x < img.width && img.at(x, y) == img.at(start, y) && x - start < 0xFFFF) ++x;
            words.push_back(uint32_t(img.at(start, y)) | uint32_t(x - start) << 16);
        }
    }
    std::vector<uint8_t> out;
    for (uint32_t w : words) Put32(out, w);
    *extra = int32_t(uint32_t(img.width) << 16 | uint32_t(img.height));
    return out;
}

// Land: the 1012 pixels of a 44 x 44 diamond, row by row.
inline int LandRowWidth(int r) { return r <= 21 ? 2 * (r + 1) : 2 * (44 - r); }
inline int LandRowStart(int r) { return 22 - LandRowWidth(r) / 2; }
inline std::vector<uint8_t> EncodeLand(const Image& img) {
    std::vector<uint8_t> out;
    for (int r = 0; r < 44; ++r)
        for (int i = 0; i < LandRowWidth(r); ++i) Put16(out, img.at(LandRowStart(r) + i, r));
    return out;
}
// The pixels a land tile draws: the upper half whole, the lower half one narrower each side.
inline bool LandDrawn(int x, int r) {
    int a = LandRowStart(r), w = LandRowWidth(r);
    if (r >= 22) ++a, w -= 2;
    return x >= a && x < a + w;
}

// Animation record with one or more frames. A frame is an image of palette indices (0 = not
// covered) with a centre; pixel (c, r) sits at x offset c - cx, y offset r - cy - height.
struct AnimFrameSpec {
    Image indices;
    int cx, cy;
};
inline std::vector<uint8_t> EncodeAnim(const uint16_t palette[256], const std::vector<AnimFrameSpec>& frames) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) Put16(out, palette[i]);
    Put32(out, uint32_t(frames.size()));
    const size_t table = out.size();
    for (size_t i = 0; i < frames.size(); ++i) Put32(out, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        const AnimFrameSpec& spec = frames[f];
        uint32_t offset = uint32_t(out.size() - 512);
        std::memcpy(out.data() + table + 4 * f, &offset, 4);
        Put16(out, uint16_t(int16_t(spec.cx)));
        Put16(out, uint16_t(int16_t(spec.cy)));
        Put16(out, uint16_t(spec.indices.width));
        Put16(out, uint16_t(spec.indices.height));
        for (int y = 0; y < spec.indices.height; ++y) {
            int x = 0;
            while (x < spec.indices.width) {
                if (spec.indices.at(x, y) == 0) {
                    ++x;
                    continue;
                }
                int start = x;
                while (x < spec.indices.width && spec.indices.at(x, y) != 0) ++x;
                int xo = start - spec.cx, yo = y - spec.cy - spec.indices.height;
                uint32_t h = (uint32_t(xo) & 0x3FF) << 22 | (uint32_t(yo) & 0x3FF) << 12 | uint32_t(x - start);
                Put32(out, h);
                for (int i = start; i < x; ++i) out.push_back(uint8_t(spec.indices.at(i, y)));
            }
        }
        Put32(out, 0x7FFF7FFF);
    }
    return out;
}

inline ArtRecord Record(const std::vector<uint8_t>& bytes, int32_t extra = 0, int number = 1) {
    ArtRecord rec;
    rec.data = bytes.data();
    rec.length = int32_t(bytes.size());
    rec.extra = extra;
    rec.number = number;
    return rec;
}

// A target filled with a marker, to see every write.
struct Canvas {
    int width, height;
    std::vector<uint16_t> px;
    Canvas(int w, int h, uint16_t fill = 0x1234) : width(w), height(h), px(size_t(w) * h, fill) {}
    Surface surface() { return {px.data(), 0, width, width, height}; }
    uint16_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

}  // namespace fixture

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/Services.h"

namespace fixture {

// Captures report lines and frame presentations for the life of a test.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() : services_(MakeServices()) {}

    int TraceCount(const std::string& part) const {
        int n = 0;
        for (auto& line : dialogs.trace)
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }

    platform::CapturedDialogs dialogs;
    platform::MemoryFramePresenter presenter;

private:
    platform::Services MakeServices() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.presenter = &presenter;
        return s;
    }
    platform::ScopedServices services_;
};

}  // namespace fixture
