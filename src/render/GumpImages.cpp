// Decoded gump art and its hued copies, shared by every window that draws gump art.
#include "render/GumpImages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "data/CDHDCache.h"
#include "render/HueManager.h"

namespace {

// Enough for every piece of art a crowded screen of windows shows, with room to spare.
constexpr size_t kDefaultBudget = size_t(24) << 20;
// Hued copies: a paperdoll's layers and the status bars' few hues.
constexpr size_t kHuedSlots = 64;

struct Image {
    // What the image was decoded from.
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t extra = 0;
    uint64_t generation = 0;
    std::vector<uint8_t> record;  // the bytes themselves, for when the data cache moved them
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    uint64_t decode = 0;  // which decode this is: hued copies of an earlier one are stale
    uint64_t lastUse = 0;
    size_t Bytes() const { return record.size() + pixels.size() * 2; }
};

struct HuedImage {
    uint64_t key = 0;
    uint64_t decode = 0;
    bool partial = false, frame565 = false;
    uint16_t ramp[32] = {};
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    uint64_t lastUse = 0;
    size_t Bytes() const { return pixels.size() * 2; }
};

struct CacheState {
    std::unordered_map<uint64_t, Image> images;
    std::vector<HuedImage> hued;
    size_t budget = kDefaultBudget;
    size_t imageBytes = 0, huedBytes = 0;
    uint64_t tick = 0, decodes = 0, huedBuilt = 0;
};

CacheState& S() {
    static CacheState* s = new CacheState();
    return *s;
}

uint64_t KeyOf(const ArtRecord& rec) { return uint64_t(uint32_t(rec.file)) << 32 | uint32_t(rec.number); }

// The largest image kept: one eighth of the budget, so that a few huge images cannot push
// out everything else.
size_t LargestImage() { return S().budget / 8; }

void DropHuedOf(uint64_t key) {
    CacheState& s = S();
    for (size_t i = s.hued.size(); i-- > 0;) {
        if (s.hued[i].key != key) continue;
        s.huedBytes -= s.hued[i].Bytes();
        s.hued[i] = std::move(s.hued.back());
        s.hued.pop_back();
    }
}

void Erase(std::unordered_map<uint64_t, Image>::iterator it) {
    CacheState& s = S();
    s.imageBytes -= it->second.Bytes();
    DropHuedOf(it->first);
    s.images.erase(it);
}

// Drops the least recently used images, all but `keep`, until three quarters of the budget
// are left: a full cache then makes room once for many decodes, not once per decode.
void Shrink(uint64_t keep) {
    CacheState& s = S();
    if (s.imageBytes + s.huedBytes <= s.budget) return;
    std::vector<std::pair<uint64_t, uint64_t>> byAge;  // last use, key
    byAge.reserve(s.images.size());
    for (const auto& [key, image] : s.images)
        if (key != keep) byAge.emplace_back(image.lastUse, key);
    std::sort(byAge.begin(), byAge.end());
    const size_t target = s.budget / 4 * 3;
    for (const auto& [age, key] : byAge) {
        if (s.imageBytes + s.huedBytes <= target) break;
        Erase(s.images.find(key));
    }
}

Image* Find(const ArtRecord& rec) {
    CacheState& s = S();
    if (!rec || rec.file < 0 || rec.number < 0) return nullptr;
    int w = 0, h = 0;
    GumpRecordSize(rec, &w, &h);
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) * 2 > LargestImage()) return nullptr;
    const uint64_t key = KeyOf(rec);
    const uint64_t generation = CDHDCache::Generation(rec.file);
    auto it = s.images.find(key);
    if (it != s.images.end()) {
        Image& im = it->second;
        if (im.data == rec.data && im.length == rec.length && im.extra == rec.extra && im.generation == generation) {
            im.lastUse = ++s.tick;
            return &im;
        }
        // The data cache may have moved or replaced the bytes: the same bytes keep the image.
        if (im.length == rec.length && im.extra == rec.extra &&
            std::memcmp(im.record.data(), rec.data, size_t(rec.length)) == 0) {
            im.data = rec.data;
            im.generation = generation;
            im.lastUse = ++s.tick;
            return &im;
        }
        Erase(it);
    }
    Image fresh;
    fresh.pixels.resize(size_t(w) * size_t(h));
    if (!DecodeGumpRecord(rec, fresh.pixels.data(), fresh.pixels.size())) return nullptr;
    fresh.record.assign(rec.data, rec.data + rec.length);
    fresh.data = rec.data;
    fresh.length = rec.length;
    fresh.extra = rec.extra;
    fresh.generation = generation;
    fresh.width = w;
    fresh.height = h;
    fresh.decode = ++s.decodes;
    fresh.lastUse = ++s.tick;
    s.imageBytes += fresh.Bytes();
    Image& kept = s.images.emplace(key, std::move(fresh)).first->second;
    Shrink(key);
    return &kept;
}

// The hued pixels of an image as the transparent hued spans write them; false when one of
// them would be 0 and so could not be told from a pixel left alone.
bool HuePixels(const Image& im, const uint16_t* ramp, bool partial, bool frame565, std::vector<uint16_t>& out) {
    out.resize(im.pixels.size());
    for (size_t i = 0; i < im.pixels.size(); ++i) {
        const uint16_t p = im.pixels[i];
        if (!p) {
            out[i] = 0;
            continue;
        }
        uint16_t v = !partial || Pix::IsGrey(p) ? ramp[(p >> 10) & 31] : p;
        if (frame565) v = Pix::To565(v);
        if (!v) return false;
        out[i] = v;
    }
    return true;
}

}  // namespace

void GumpImages::startup() { S().tick = 0; }

void GumpImages::shutdown() {
    CacheState& s = S();
    s.images.clear();
    s.hued.clear();
    s.hued.shrink_to_fit();
    s.imageBytes = s.huedBytes = 0;
}

GumpImage GumpImages::Decoded(const ArtRecord& rec) {
    const Image* im = Find(rec);
    if (!im) return {};
    return {im->pixels.data(), im->width, im->height};
}

GumpImage GumpImages::Hued(const ArtRecord& rec, int hueIndex, bool partial, bool frame565) {
    const Image* im = Find(rec);
    if (!im) return {};
    CacheState& s = S();
    const uint16_t* ramp = HueManager::Ramp(hueIndex >= 0 && hueIndex < Hue::kEntries ? hueIndex : 0);
    const uint64_t key = KeyOf(rec);
    for (HuedImage& h : s.hued) {
        if (h.key == key && h.decode == im->decode && h.partial == partial && h.frame565 == frame565 &&
            std::memcmp(h.ramp, ramp, sizeof h.ramp) == 0) {
            h.lastUse = ++s.tick;
            return {h.pixels.data(), h.width, h.height};
        }
    }
    HuedImage made;
    if (!HuePixels(*im, ramp, partial, frame565, made.pixels)) return {};
    made.key = key;
    made.decode = im->decode;
    made.partial = partial;
    made.frame565 = frame565;
    std::memcpy(made.ramp, ramp, sizeof made.ramp);
    made.width = im->width;
    made.height = im->height;
    made.lastUse = ++s.tick;
    ++s.huedBuilt;
    // A full table, or hued copies over a quarter of the budget, give up their oldest.
    while (!s.hued.empty() && (s.hued.size() >= kHuedSlots || s.huedBytes + made.Bytes() > s.budget / 4)) {
        auto oldest = std::min_element(s.hued.begin(), s.hued.end(),
                                       [](const HuedImage& a, const HuedImage& b) { return a.lastUse < b.lastUse; });
        s.huedBytes -= oldest->Bytes();
        *oldest = std::move(s.hued.back());
        s.hued.pop_back();
    }
    s.huedBytes += made.Bytes();
    s.hued.push_back(std::move(made));
    const HuedImage& kept = s.hued.back();
    return {kept.pixels.data(), kept.width, kept.height};
}

void GumpImages::SetBudget(size_t bytes) {
    CacheState& s = S();
    s.budget = std::max<size_t>(bytes, 1);
    // Images now over the largest size go, then the oldest until the rest fits.
    for (auto it = s.images.begin(); it != s.images.end();) {
        auto next = std::next(it);
        if (it->second.pixels.size() * 2 > LargestImage()) Erase(it);
        it = next;
    }
    Shrink(~uint64_t(0));
}

GumpImages::Stats GumpImages::GetStats() {
    const CacheState& s = S();
    Stats st;
    st.decodes = s.decodes;
    st.hued = s.huedBuilt;
    st.bytes = s.imageBytes + s.huedBytes;
    st.images = int(s.images.size());
    st.huedImages = int(s.hued.size());
    return st;
}

#if defined(__x86_64__)
namespace {
// Sixteen pixels a step where the processor has 256-bit integer vectors.
__attribute__((target("avx2"))) int CopyOpaqueWide(uint16_t* dst, const uint16_t* src, int count) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 16 <= count; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i hole = _mm256_cmpeq_epi16(s, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(s, d, hole));
    }
    return i;
}
const bool gWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}();
}  // namespace
#endif

void CopyOpaquePixels(uint16_t* dst, const uint16_t* src, int count) {
    int i = 0;
#if defined(__x86_64__)
    if (gWide && count >= 16) i = CopyOpaqueWide(dst, src, count);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i hole = _mm_cmpeq_epi16(s, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(hole, d), _mm_andnot_si128(hole, s)));
    }
#endif
    for (; i < count; ++i)
        if (src[i]) dst[i] = src[i];
}
