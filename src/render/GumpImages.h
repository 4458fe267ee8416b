// The one cache of decoded gump art every window draws from: each image expanded once to
// 5-5-5 pixels (0 transparent) and a few of its hued copies, kept while the data cache serves
// the same bytes, bounded in memory and dropped least recently used first.
//
// An image is found by its record (content file and number). It is used again while the data
// cache's generation of that file, the record's address and its length and size are the
// same; when any of them moved, the bytes are compared with the copy kept beside the image,
// and the image is decoded again when they differ. A hued copy belongs to one decode of its
// image, one hue ramp (compared colour by colour, so a patched or edited hue is seen) and
// one target format.
//
// The images are drawn from the thread that draws; what a call returns stays valid until the
// next call that may decode (Decoded, Hued, the draws of ArtDecode), so it is used at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/ArtDecode.h"

struct GumpImage {
    const uint16_t* pixels = nullptr;  // width x height, row after row
    int width = 0, height = 0;
    const uint16_t* Row(int r) const { return pixels + size_t(r) * size_t(width); }
    explicit operator bool() const { return pixels != nullptr; }
};

class GumpImages {
public:
    static void startup();
    // Releases every image.
    static void shutdown();

    // The decoded image of a gump record. Empty when the record is absent or damaged, when
    // its bytes are not the data cache's (file -1: they may change under the same address)
    // or when the image is too large to keep; the callers then decode run by run.
    static GumpImage Decoded(const ArtRecord& rec);
    // The image as a transparent hued span of hue table index `hueIndex` writes it (partial:
    // only grey pixels take the hue) in the given target format, 0 where nothing is written.
    // Empty where Decoded is, and when a written pixel would itself be 0.
    static GumpImage Hued(const ArtRecord& rec, int hueIndex, bool partial, bool frame565);

    // The memory the images may take, in bytes (the default fits a full set of open windows).
    static void SetBudget(size_t bytes);
    struct Stats {
        uint64_t decodes = 0;  // images expanded from their record
        uint64_t hued = 0;     // hued copies made
        size_t bytes = 0;      // memory held now
        int images = 0, huedImages = 0;
    };
    static Stats GetStats();
};

// Writes the non-zero pixels of a 5-5-5 run over dst, as the transparent copy span does, but
// eight pixels a step: every pixel of dst is read and written back, so dst must be an image no
// other thread reads or writes meanwhile (a window's own image, never the frame).
void CopyOpaquePixels(uint16_t* dst, const uint16_t* src, int count);
