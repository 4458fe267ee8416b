// Decoding of land tiles, static art, gump art and texture maps straight into a 16-bit
// target through the span functions, clipped. Every record is checked whole before a pixel
// is written: a damaged record draws nothing and is reported once. A static or gump record
// served by the data cache is checked once, and again only after the cache has dropped or
// rewritten the memory it came from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/Pixel.h"

// A record as the data cache hands it out: valid until the next cache call.
struct ArtRecord {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t extra = 0;
    int number = -1;  // record number, for the report of a damaged record
    // The content file the data cache served it from; -1 for bytes held anywhere else, which
    // are checked on every draw.
    int file = -1;
    explicit operator bool() const { return data != nullptr && length > 0; }
};

namespace Art {
inline constexpr int kLandSize = 44;
inline constexpr int kLandPixels = 1012;
inline constexpr int kItemBase = 0x4000;
inline constexpr int kGumpLine = 1024;  // widest gump row
}  // namespace Art

// --- records as bytes (the forms the tests and the cache forms share) -----------------------

// Land tile with its box's top-left corner at (x, y); grey maps each pixel through the grey
// table. False when the record is damaged.
bool DrawLandRecord(const ArtRecord& rec, int x, int y, const Rect& clip, const Surface& dst, bool grey);
// Static art with its top-left corner at (x, y). False when the record is damaged.
bool StaticArtSize(const ArtRecord& rec, int* width, int* height);
bool DrawStaticRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst);
// The stored pixel at (x, y) of the image, 0 for transparent or outside.
uint16_t StaticRecordPixelAt(const ArtRecord& rec, int x, int y);
// Gump art: the size comes from the index record's extra value. Records the data cache serves
// are drawn from the shared decoded images (GumpImages), hued ones from their hued copies.
bool GumpRecordSize(const ArtRecord& rec, int* width, int* height);
bool DrawGumpRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst);
// The same pixels as DrawGumpRecord with the 5-5-5 transparent copy, for images composed in
// 5-5-5 (never the frame): from the shared decoded image (GumpImages) eight pixels a step, or,
// for bytes held elsewhere, run by run (an opaque run is one fill, a transparent run skipped).
bool DrawGumpRecordRuns(const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst);
uint16_t GumpRecordPixelAt(const ArtRecord& rec, int x, int y);
// Expands a whole gump record into `out`, row after row, width x height 5-5-5 pixels with 0
// for transparent. False when the record is damaged (reported once) or `out` is too small.
bool DecodeGumpRecord(const ArtRecord& rec, uint16_t* out, size_t capacity);
// Draws a decoded image at (x, y) through a span, row by row: the same pixels as
// DrawGumpRecord of the record it came from.
void DrawGumpImage(SpanFn span, const uint16_t* pixels, int width, int height, const Rect& clip, int x, int y,
                   const Surface& dst);
// Texture map: side 64 << extra.
int TextureSide(const ArtRecord& rec);
bool DrawTextureRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst);
// The texels of a texture record, side x side raw pixels; null when the record is absent or
// its size does not match its length (reported once).
const uint16_t* TextureTexels(const ArtRecord& rec);

// --- through the data cache ---------------------------------------------------------------

// The land record n, or record 0 when n is absent.
ArtRecord GetLandArt(int n);
// The static art record 0x4000 + g, or an empty record.
ArtRecord GetStaticArt(int g);
ArtRecord GetGumpArt(int n);
ArtRecord GetTexture(int n);
// Flesh censoring: the art record number of an item graphic (plus animation offset).
int CensoredArtGraphic(int graphic);

void DrawLand(int n, int x, int y, const Rect& clip, const Surface& dst);
void DrawLandGrey(int n, int x, int y, const Rect& clip, const Surface& dst);
void DrawStatic(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst);
void DrawStaticUnclipped(SpanFn span, const ArtRecord& rec, int x, int y, const Surface& dst);
uint16_t StaticPixelAt(const ArtRecord& rec, int x, int y);
// Both 0 when the record is absent.
void GetGumpSize(int n, int* width, int* height);
void DrawGump(SpanFn span, int n, const Rect& clip, int x, int y, const Surface& dst);
void DrawGumpAt(SpanFn span, int n, int x, int y, const Surface& dst);
// The stored pixel in the frame's format; 0 for transparent.
uint16_t GumpPixelAt(int n, int x, int y);

// Reports a damaged record once per kind and number.
void ReportBadRecord(const char* kind, int number, const char* why);
// Forgets what was reported (tests).
void ResetBadRecordReports();
