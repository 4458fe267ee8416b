// CDHDCache: one way to get at a record of any of the data files by file id and number,
// whether the file lies on the hard disk (mapped and served in place) or only on the CD
// (mapped, and every record asked for copied into a scratch cache file managed as a block
// heap with least-recently-used eviction). Records of the version file "verdata.mul"
// replace the records of the same file and number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/App.h"
#include "data/ByteReader.h"
#include "data/DataFiles.h"

// Per file: what the inline record paths need, refreshed whenever a mapping or the patch
// table changes. A file with any patch record is never on the inline path.
struct CDHDCacheFastFile {
    const uint8_t* base = nullptr;
    uint32_t indexRecords = 0;  // whole index records of an unpatched index file on the HD
    uint64_t contentBytes = 0;  // size of an unpatched content file on the HD
    uint32_t fixedRecords = 0;  // whole records of an unpatched fixed-size file on the HD
    int32_t recordSize = 0;
};

class CDHDCache {
public:
    // What the cache needs from the configuration and the file manager.
    struct Options {
        std::string hdPath;        // install folder, ends with '/'
        std::string cdPath;        // CD data folder ("CdRomDataPath"), ends with '/' or empty
        int cacheSize = 25;        // "CacheSize", megabytes
        bool maxInstall = true;    // "HdUsage" is "max"
        bool useVerData = true;    // "UseVerData"
        int instance = 0;          // client instance number of the report log
    };
    // Options given here are used by startup instead of the configuration (tests, tools).
    static void setOptions(const Options& options);
    // The options of the configuration ("CdRomDataPath", "CacheSize", "HdUsage",
    // "UseVerData") and the file manager's HD path.
    static Options OptionsFromConfig();
    static const Options& options();

    static void startup();
    // Creates the cache and maps the data files; runs once. False when it already ran.
    static bool Init();
    static void shutdown();
    // Serves every data file, and the version file, from memory as if all lay on the HD (for
    // tests and fuzzing). Empty entries stand for empty files.
    static void InitInMemory(const std::vector<std::vector<uint8_t>>& files, std::vector<uint8_t> verdata);

    // A record of an index/content pair. Null (and *length 0) for an absent or bad record.
    // The pointer stays valid until the next call into the cache.
    static const uint8_t* GetCacheItem(int indexFile, int contentFile, int record, int32_t* length,
                                       int32_t* extra = nullptr) {
        // The common case inline: both files mapped from the HD, no patch of the content
        // file, a record whose index entry and bytes lie inside the files. Everything else
        // (and every bad record, so that it is reported) takes the full path.
        if (unsigned(indexFile) < unsigned(DataFile::Count) && unsigned(contentFile) < unsigned(DataFile::Count)) {
            const FastFile& fi = fast_[indexFile];
            const FastFile& fc = fast_[contentFile];
            if (uint32_t(record) < fi.indexRecords && !CApp::shutdownSequenceStarted) {
                const uint8_t* rec = fi.base + size_t(record) * kIndexRecordSize;
                // A negative offset is a huge unsigned one and fails the bound below.
                uint32_t offset = uint32_t(LoadLE32(rec));
                int32_t len = LoadLE32(rec + 4);
                if (len > 0 && uint64_t(offset) + uint32_t(len) <= fc.contentBytes) {
                    *length = len;
                    if (extra) *extra = LoadLE32(rec + 8);
                    return fc.base + offset;
                }
            }
        }
        return GetCacheItemFull(indexFile, contentFile, record, length, extra);
    }
    static const uint8_t* GetCacheItemFull(int indexFile, int contentFile, int record, int32_t* length,
                                           int32_t* extra);
    // A fixed-size record: a map block of file 0, or an index record of an index file.
    static const uint8_t* GetItem(int file, int record) {
        if (unsigned(file) < unsigned(DataFile::Count)) {
            const FastFile& f = fast_[file];
            if (uint32_t(record) < f.fixedRecords) return f.base + size_t(record) * size_t(f.recordSize);
        }
        return GetItemFull(file, record);
    }
    static const uint8_t* GetItemFull(int file, int record);
    // Drops the cached copy of a record of a CD file.
    static void Evict(int file, int record);
    // Writes a changed record into the files on the HD (staff updates). False when the
    // record cannot be stored.
    static bool AddVersionedItem(int indexFile, int contentFile, int record, int32_t extra,
                                 const uint8_t* data, int32_t length);

    // A count that moves whenever bytes once served for `file` may since have been replaced:
    // a cached block of the file dropped (its memory may be handed to another record), or any
    // mapping or the version patches changed (start-up, the staff writer, shutdown). A reader
    // that checked a record's bytes may rely on that check while the count, the pointer and
    // the length it got stay the same.
    static uint64_t Generation(int file) {
        return unsigned(file) < unsigned(DataFile::Count) ? generation_[file] : 0;
    }

    static bool IsOnHD(int file);
    static int32_t FileSize(int file);  // bytes of the mapped file, 0 when not mapped
    static const std::string& ScratchPath();

    // Receivers of the version-file patches of tables that other subsystems own: hue groups
    // (id 32: block id, then the 4-byte group header and 8 entries of 88 bytes) and fonts
    // (id 33: font number, then 224 characters). The bytes are checked before the call.
    using PatchSink = void (*)(int blockId, const uint8_t* data, size_t length);
    static void SetHuePatchSink(PatchSink sink);
    static void SetFontPatchSink(PatchSink sink);

    // State of the block heap, for tests and diagnostics.
    struct HeapStats {
        int usedBlocks = 0, freeBlocks = 0, spareHeaders = 0;
        int64_t freeBytes = 0, usedBytes = 0;
        int64_t dataArea = 0;
        int evictions = 0;
        int largestFree = 0;
    };
    static HeapStats heapStats();

    friend void LoadVersionFile();

    using FastFile = CDHDCacheFastFile;
    static inline FastFile fast_[DataFile::Count];
    static inline uint64_t generation_[DataFile::Count];
    static void RefreshFastPath();
};

// Loads "verdata.mul" when "UseVerData" is on.
void LoadVersionFile();

// Sizes of the patch layouts of ids 31-33.
namespace VersionPatch {
inline constexpr int kAnimData = 31, kHues = 32, kFonts = 33;
inline constexpr int kHueEntries = 3000;
inline constexpr int kHueEntrySize = 88;
inline constexpr int kFontCount = 25;
inline constexpr int kFontChars = 224;
}  // namespace VersionPatch
