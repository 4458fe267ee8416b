// The data file table: the 17 index and content files by file id, with the size of one
// cache chunk and the fixed record size (-1 for content files of variable-size records).
#pragma once
#include <cstdint>

namespace DataFile {
enum : int {
    Map = 0, StaIdx, Statics, ArtIdx, Art, AnimIdx, Anim, SoundIdx, Sound, TexIdx, TexMaps,
    GumpIdx, GumpArt, MultiIdx, Multi, SkillsIdx, Skills,
    Count
};
}

struct DataFileInfo {
    int32_t id;
    int32_t recordsPerChunk;
    int32_t recordSize;
    char name[40];
};

inline constexpr DataFileInfo kDataFiles[DataFile::Count] = {
    {0, 1, 196, "map0.mul"},      {1, 4096, 12, "staidx0.mul"}, {2, 1, -1, "statics0.mul"},
    {3, 4096, 12, "artidx.mul"},  {4, 1, -1, "art.mul"},        {5, 4096, 12, "anim.idx"},
    {6, 1, -1, "anim.mul"},       {7, 4096, 12, "soundidx.mul"}, {8, 1, -1, "sound.mul"},
    {9, 4096, 12, "texidx.mul"},  {10, 1, -1, "texmaps.mul"},   {11, 4096, 12, "gumpidx.mul"},
    {12, 1, -1, "gumpart.mul"},   {13, 4096, 12, "multi.idx"},  {14, 1, -1, "multi.mul"},
    {15, 256, 12, "skills.idx"},  {16, 1, -1, "skills.mul"},
};

// Size of one index record: offset, length, extra (int32 each, little-endian).
inline constexpr int kIndexRecordSize = 12;
