// The data cache: record access for HD and CD files, the scratch-file block heap with its
// hashed lookup table, the version-file patch table and the staff writer.
#include "data/CDHDCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/AnimData.h"
#include "data/ByteReader.h"
#include "data/DataFiles.h"
#include "data/MMF.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace {

// Both bucket counts are powers of two, because a key is masked with count − 1 instead of being
// divided.
constexpr int kBuckets = 4096;
constexpr int kPatchBuckets = 1024;
// Staff updates may add records past the end of an index, but not so far that a record
// number from a packet could grow the file without bound.
constexpr int kMaxWritableRecord = 0x10000;
// 2147 × 1,000,000 is the largest scratch file whose size fits a 32-bit int.
constexpr int kMaxCacheSize = 2147;

// Control block and block-header fields, as int32 slots in the scratch mapping.
enum { USED_HEAD, USED_TAIL, FREE_HEAD, FREE_TAIL, SPARE_TOP, SPARE_BOTTOM };
// A block header is six int32 slots. The headers follow the six-slot control block, so header i
// starts at int32 6 + 6 × i of the mapping, and H_OFFSET is a byte offset from heapBase.
enum { H_SIZE, H_FILE, H_OFFSET, H_NEXT, H_PREV, H_KEY };

// A lookup entry held in process memory. It maps a file and key to a block header, and it is
// chained both ways inside one bucket. Free nodes are chained through next, starting at freeNode.
struct Node {
    int32_t file, key, header, next, prev;
};

// One data-file entry of the version file. record is the entry's block number, offset and length
// place its bytes inside the verdata mapping, and next chains the entries that share a patch
// bucket.
struct Patch {
    int32_t record, offset, length, extra, next;
};

// All cache state lives in one object. control and heapBase both point at the start of the scratch
// mapping and stay null when there is no scratch cache.
struct State {
    CDHDCache::Options options;
    bool optionsGiven = false;
    bool initialised = false;
    std::string scratchPath;
    CMMF files[DataFile::Count];
    bool onHD[DataFile::Count] = {};

    std::unique_ptr<CMMF_Wr> scratch;
    int32_t* control = nullptr;
    uint8_t* heapBase = nullptr;
    int numHeaders = 0;
    int64_t dataArea = 0;
    int evictions = 0;

    std::vector<Node> nodes;
    int32_t freeNode = -1;
    int32_t buckets[DataFile::Count][kBuckets];

    CMMF verdata;
    std::vector<Patch> patches;
    int32_t patchBuckets[DataFile::Count][kPatchBuckets];

    CDHDCache::PatchSink hueSink = nullptr;
    CDHDCache::PatchSink fontSink = nullptr;
};

// The state is allocated on first use and never freed.
State& S() {
    static State* state = new State();
    return *state;
}

bool ValidFile(int f) { return f >= 0 && f < DataFile::Count; }

// ---- block heap -------------------------------------------------------------------------

int32_t* H(int i) { return S().control + 6 + 6 * i; }
// Points into the scratch mapping, so the result is only valid while the mapping stays open.
uint8_t* BlockData(int i) { return S().heapBase + H(i)[H_OFFSET]; }

// Spare headers are headers with no block. They form a stack linked through H_NEXT, and
// SPARE_BOTTOM tracks its last element.
void PushSpare(int h) {
    int32_t* c = S().control;
    H(h)[H_NEXT] = c[SPARE_TOP];
    H(h)[H_PREV] = -1;
    if (c[SPARE_TOP] == -1) c[SPARE_BOTTOM] = h;
    c[SPARE_TOP] = h;
}

// Returns −1 when no spare is left. GetCacheSpace only splits a block after it has made sure that
// a spare exists.
int PopSpare() {
    int32_t* c = S().control;
    int h = c[SPARE_TOP];
    if (h == -1) return -1;
    c[SPARE_TOP] = H(h)[H_NEXT];
    if (c[SPARE_TOP] == -1) c[SPARE_BOTTOM] = -1;
    H(h)[H_NEXT] = H(h)[H_PREV] = -1;
    return h;
}

// Doubly linked lists (used and free) through the header's next/prev fields.
void Unlink(int h, int headSlot, int tailSlot) {
    // The same routine serves the used list and the free list; the caller passes that list's head
    // and tail slots.
    int32_t* c = S().control;
    int next = H(h)[H_NEXT], prev = H(h)[H_PREV];
    if (prev != -1) H(prev)[H_NEXT] = next;
    else c[headSlot] = next;
    if (next != -1) H(next)[H_PREV] = prev;
    else c[tailSlot] = prev;
    H(h)[H_NEXT] = H(h)[H_PREV] = -1;
}

// The most recently used block sits at the head of the used list, so eviction always takes the
// tail.
void LinkUsedHead(int h) {
    int32_t* c = S().control;
    H(h)[H_PREV] = -1;
    H(h)[H_NEXT] = c[USED_HEAD];
    if (c[USED_HEAD] != -1) H(c[USED_HEAD])[H_PREV] = h;
    else c[USED_TAIL] = h;
    c[USED_HEAD] = h;
}

// Moves a block that was just served to the head of the used list. A block already at the head is
// left alone.
void Touch(int h) {
    if (S().control[USED_HEAD] == h) return;
    Unlink(h, USED_HEAD, USED_TAIL);
    LinkUsedHead(h);
}

// Returns a block to the free list, merging it with the free blocks it touches; the result
// is the free block that now holds its bytes.
int FreeBlock(int h) {
    // The free list is kept in offset order. The walk finds the first free block past the freed
    // one; pred is the block before it. Suppose pred is at 100 with 50 bytes, the freed block is
    // at 150 with 30 bytes, and succ is at 180. Then pred grows to 80 bytes, now reaches succ, and
    // absorbs it too. Both absorbed headers go back on the spare stack.
    int32_t* c = S().control;
    int off = H(h)[H_OFFSET];
    int succ = c[FREE_HEAD];
    while (succ != -1 && H(succ)[H_OFFSET] <= off) succ = H(succ)[H_NEXT];
    int pred = succ != -1 ? H(succ)[H_PREV] : c[FREE_TAIL];
    if (pred != -1 && H(pred)[H_OFFSET] + H(pred)[H_SIZE] == off) {
        H(pred)[H_SIZE] += H(h)[H_SIZE];
        PushSpare(h);
        if (succ != -1 && H(pred)[H_OFFSET] + H(pred)[H_SIZE] == H(succ)[H_OFFSET]) {
            H(pred)[H_SIZE] += H(succ)[H_SIZE];
            Unlink(succ, FREE_HEAD, FREE_TAIL);
            PushSpare(succ);
        }
        return pred;
    }
    // Only the following free block touches this one, so that block moves down to the freed offset
    // and grows by the freed size.
    if (succ != -1 && off + H(h)[H_SIZE] == H(succ)[H_OFFSET]) {
        H(succ)[H_OFFSET] = off;
        H(succ)[H_SIZE] += H(h)[H_SIZE];
        PushSpare(h);
        return succ;
    }
    // Neither neighbour touches the block, so its header is linked between pred and succ, keeping
    // the list in offset order.
    H(h)[H_PREV] = pred;
    H(h)[H_NEXT] = succ;
    if (pred != -1) H(pred)[H_NEXT] = h;
    else c[FREE_HEAD] = h;
    if (succ != -1) H(succ)[H_PREV] = h;
    else c[FREE_TAIL] = h;
    return h;
}

// ---- lookup table -----------------------------------------------------------------------

int32_t& Bucket(int f, int key) { return S().buckets[f][key & (kBuckets - 1)]; }

// Keys whose low 12 bits match share a chain, so each node is compared on both file and key.
int FindNode(int f, int key) {
    for (int n = Bucket(f, key); n != -1; n = S().nodes[size_t(n)].next) {
        const Node& node = S().nodes[size_t(n)];
        if (node.file == f && node.key == key) return n;
    }
    return -1;
}

// Takes the head of the free-node chain and pushes the new node at the front of its bucket. There
// are as many nodes as block headers.
void AddNode(int f, int key, int header) {
    State& s = S();
    int n = s.freeNode;
    s.freeNode = s.nodes[size_t(n)].next;
    Node& node = s.nodes[size_t(n)];
    node = {f, key, header, Bucket(f, key), -1};
    if (node.next != -1) s.nodes[size_t(node.next)].prev = n;
    Bucket(f, key) = n;
}

// Unlinks the node from its bucket chain and returns it to the free-node chain.
void RemoveNode(int n) {
    State& s = S();
    Node& node = s.nodes[size_t(n)];
    if (node.prev != -1) s.nodes[size_t(node.prev)].next = node.next;
    else Bucket(node.file, node.key) = node.next;
    if (node.next != -1) s.nodes[size_t(node.next)].prev = node.prev;
    node.next = s.freeNode;
    node.prev = -1;
    s.freeNode = n;
}

// Takes a used block out of the cache: its node, its place on the used list, its memory.
int DropBlock(int h) {
    // Raising the file's generation marks its earlier records as possibly replaced, because the
    // bytes behind them are about to be reused.
    const int f = H(h)[H_FILE];
    if (ValidFile(f)) ++CDHDCache::generation_[f];
    int n = FindNode(f, H(h)[H_KEY]);
    if (n != -1) RemoveNode(n);
    Unlink(h, USED_HEAD, USED_TAIL);
    return FreeBlock(h);
}

// The first free block large enough in offset order, which is the lowest one that fits.
int FirstFit(int size) {
    for (int h = S().control[FREE_HEAD]; h != -1; h = H(h)[H_NEXT])
        if (H(h)[H_SIZE] >= size) return h;
    return -1;
}

// A new used block of exactly size bytes, cut from the high end of the first free block
// large enough, evicting least-recently-used blocks until there is one. A split needs a
// spare header; when none is left, eviction goes on (freeing blocks returns headers).
int GetCacheSpace(int f, int key, int size) {
    // Without a scratch mapping there is no heap, so callers get −1.
    State& s = S();
    if (!s.control) {
        ZNReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        return -1;
    }
    int32_t* c = s.control;
    int cand = FirstFit(size);
    // A candidate has to fit exactly or have a spare header for the split. Until one does, the
    // least recently used block is dropped. Freeing merges blocks and returns headers, so both
    // conditions can come to hold.
    while (cand == -1 || (H(cand)[H_SIZE] != size && c[SPARE_TOP] == -1)) {
        // Nothing is left to evict, so no free block can ever fit. The process shows a message box
        // and exits.
        if (c[USED_TAIL] == -1) {
            platform::GetDialogs().MessageBox(
                "Cache is entirely filled with versioned data.  Please increase your cache size, or buy an updated cd.",
                "Caching Error", platform::BoxIcon::Error);
            std::exit(1);
        }
        DropBlock(c[USED_TAIL]);
        ++s.evictions;
        cand = FirstFit(size);
    }
    int block;
    // An exact fit reuses the free block's own header, so no spare is needed.
    if (H(cand)[H_SIZE] == size) {
        Unlink(cand, FREE_HEAD, FREE_TAIL);
        block = cand;
    } else {
        block = PopSpare();
        H(block)[H_SIZE] = size;
        // The cut is taken from the high end, so the free block keeps its offset. In a one-unit
        // cache, a free block at 96024 with 903976 bytes and a request of 1000 bytes gives a block
        // at 999000, and the free block shrinks to 902976 bytes.
        H(block)[H_OFFSET] = H(cand)[H_OFFSET] + H(cand)[H_SIZE] - size;
        H(cand)[H_SIZE] -= size;
    }
    LinkUsedHead(block);
    H(block)[H_FILE] = f;
    H(block)[H_KEY] = key;
    return block;
}

// ---- patches ----------------------------------------------------------------------------

const Patch* FindPatch(int f, int record) {
    // Patches only count when version data is in use. The chain walk starts at the head, where the
    // newest entry for a record is pushed, so a later entry in the version file wins.
    State& s = S();
    if (!s.options.useVerData || s.patches.empty()) return nullptr;
    for (int p = s.patchBuckets[f][record & (kPatchBuckets - 1)]; p != -1; p = s.patches[size_t(p)].next)
        if (s.patches[size_t(p)].record == record) return &s.patches[size_t(p)];
    return nullptr;
}

void ClearLookup() {
    State& s = S();
    std::fill(&s.buckets[0][0], &s.buckets[0][0] + DataFile::Count * kBuckets, -1);
}

// The patches point into the verdata mapping, so they are cleared together with closing it.
void ClearPatches() {
    State& s = S();
    s.patches.clear();
    s.verdata.Close();
    std::fill(&s.patchBuckets[0][0], &s.patchBuckets[0][0] + DataFile::Count * kPatchBuckets, -1);
}

// Success is judged by isOpen after Open, not by what Open returns.
bool MapFile(int f, const std::string& path, bool hd) {
    State& s = S();
    s.files[f].setName(path.c_str());
    s.files[f].Open();
    s.onHD[f] = hd;
    return s.files[f].isOpen();
}

bool Readable(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

// The path of a data file in an install or CD folder. An install copied from a medium that
// ignores case may hold "ART.MUL" for "art.mul", so the name is matched through the file
// manager's lookup, which ignores case; the exact name when nothing matches (it then fails
// to open and is reported under the name the code asked for).
std::string DataFilePath(const std::string& folder, const char* name) {
    if (auto found = FileManager::findInFolder(folder, name)) return *found;
    return folder + name;
}

// A font patch: 224 characters of width, height, one byte, then width × height pixels.
bool FontPatchFits(const uint8_t* data, size_t size) {
    // Each of the 224 characters is a width byte, a height byte and one more byte, followed by
    // width × height × 2 bytes. A width of 8 and a height of 10 take 3 + 160 bytes. A Skip past
    // the end fails the reader, which also ends the loop.
    ByteReader in(data, size);
    for (int ch = 0; ch < VersionPatch::kFontChars && in.ok(); ++ch) {
        int w = in.Get8(), h = in.Get8();
        in.Skip(1);
        in.Skip(size_t(w) * size_t(h) * 2);
    }
    return in.ok();
}

// Creates the scratch file full of zero bytes and maps it. A file that cannot be written
// whole is refused: mapped over a file extended sparsely, the cache would fault on a later
// write into a page the full disk has no room for. Refused or unmappable, the file is
// removed at once, and the CD files are served from their own mappings instead.
uint8_t* MakeScratch(int32_t total) {
    State& s = S();
    ZNReport::message("CDHDCache::Init(): making a cache of size %d bytes.\n", total);
    int64_t written = 0;
    bool filled = false;
    FILE* fp = std::fopen(s.scratchPath.c_str(), "wb");
    const bool created = fp != nullptr;
    if (fp) {
        static const uint8_t zeros[65536] = {};
        // The file is written in 64 KiB pieces. For a total of 1,000,000 bytes that is 15 full
        // pieces and one piece of 16960 bytes.
        for (int32_t left = total; left > 0;) {
            size_t piece = size_t(std::min<int32_t>(left, int32_t(sizeof zeros)));
            if (std::fwrite(zeros, 1, piece, fp) != piece) break;
            written += int64_t(piece);
            left -= int32_t(piece);
        }
        // Buffered bytes reach the file at the close; a failure there is a short file too.
        filled = std::fclose(fp) == 0 && written == total;
    }
    if (!filled) {
        ZNReport::error("CDHDCache::Init(): cannot write the cache file '%s' (%lld of %d bytes). reading CD files "
                        "without a cache.\n",
                        s.scratchPath.c_str(), (long long)written, total);
        // Only a file this start made is removed; what stands in the way of a failed open
        // (a folder, say) is not the cache's.
        if (created) std::remove(s.scratchPath.c_str());
        return nullptr;
    }
    ZNReport::message("CDHDCache::Init(): creating cache...\n");
    s.scratch = std::make_unique<CMMF_Wr>(s.scratchPath.c_str(), total);
    ZNReport::message("CDHDCache::Init(): opening cache...\n");
    // A null base means the mapping failed; the scratch object is then dropped and its file
    // removed.
    uint8_t* base = s.scratch->Open();
    if (!base) {
        s.scratch.reset();
        ZNReport::error("CDHDCache::Init(): cannot map the cache file '%s'. reading CD files without a cache.\n",
                        s.scratchPath.c_str());
        std::remove(s.scratchPath.c_str());
    }
    return base;
}

// Whether records of the file are served straight from its mapping: a file on the HD, and
// every file when there is no scratch cache to copy CD records into.
bool InPlace(int f) { return S().onHD[f] || !S().control; }

}  // namespace

// ---- life cycle -------------------------------------------------------------------------

void CDHDCache::setOptions(const Options& options) {
    // optionsGiven stops startup from replacing these options with ones read from the
    // configuration.
    S().options = options;
    S().optionsGiven = true;
}

CDHDCache::Options CDHDCache::OptionsFromConfig() {
    Options o;
    o.hdPath = FileManager::getHDPath();
    o.cdPath = Config::CdRomDataPath;
    // A trailing separator is added so that DataFilePath can append a bare file name.
    if (!o.cdPath.empty() && o.cdPath.back() != '/' && o.cdPath.back() != '\\') o.cdPath += '/';
    o.cacheSize = Config::CacheSize;
    o.maxInstall = strcasecmp(Config::HdUsage.c_str(), "max") == 0;
    o.useVerData = Config::UseVerData;
    // The instance is not part of the configuration, so the current value is kept.
    o.instance = S().options.instance;
    return o;
}
const CDHDCache::Options& CDHDCache::options() { return S().options; }
const std::string& CDHDCache::ScratchPath() { return S().scratchPath; }
void CDHDCache::SetHuePatchSink(PatchSink sink) { S().hueSink = sink; }
void CDHDCache::SetFontPatchSink(PatchSink sink) { S().fontSink = sink; }

void CDHDCache::startup() {
    State& s = S();
    if (!s.optionsGiven) s.options = OptionsFromConfig();
    // Everything of an earlier run is reset before the paths are worked out. initialised goes back
    // to false so that Init can run again.
    ClearLookup();
    for (auto& f : s.files) f.Close();
    std::fill(std::begin(s.onHD), std::end(s.onHD), false);
    ClearPatches();
    CDHDCache::RefreshFastPath();
    s.initialised = false;
    // Only instances 0 and 1 are accepted, and the instance picks the scratch file name.
    if (s.options.instance < 0 || s.options.instance > 1)
        ZNReport::fatal("CDHDCache::startup: currently no support for running >2 god clients.\n");
    if (s.options.hdPath.empty()) s.options.hdPath = FileManager::getHDPath();
    s.scratchPath = s.options.hdPath + (s.options.instance == 0 ? "cache0.zn" : "cache1.zn");
}

bool CDHDCache::Init() {
    State& s = S();
    // A second call changes nothing and returns false.
    if (s.initialised) return false;
    s.initialised = true;
    ZNReport::message("CDHDCache::Init(): begin.\n");
    // A maximum install maps every file from the HD and makes no scratch cache, so control stays
    // null and InPlace holds for every file. Any file that fails to open ends the process.
    if (s.options.maxInstall) {
        ZNReport::message("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
        for (int f = 0; f < DataFile::Count; ++f) {
            std::string path = DataFilePath(s.options.hdPath, kDataFiles[f].name);
            if (!Readable(path) || !MapFile(f, path, true)) {
                ZNReport::error("CDHDCache::Init(): cannot open file '%s'.\n", path.c_str());
                ZNReport::fatal(
                    "Failed to open '%s' from HD using a maximum install. Either this file is not readable, your "
                    "system needs to be rebooted, or the file does not exist and you either need to reinstall or "
                    "switch to a non-maximum install.\n",
                    path.c_str());
            }
        }
        RefreshFastPath();
        return true;
    }

    s.evictions = 0;
    // Clamping keeps the total size below 2^31.
    int cacheSize = std::clamp(s.options.cacheSize, 1, kMaxCacheSize);
    if (cacheSize != s.options.cacheSize)
        ZNReport::warning("CDHDCache::Init(): CacheSize %d taken as %d.\n", s.options.cacheSize, cacheSize);
    // With cacheSize 1: 4000 headers and 1,000,000 bytes. The control block and the headers take
    // 24 + 24 × 4000 = 96024 bytes, which leaves 903976 bytes of data area, the 904000 × 1 − 24
    // computed below.
    s.numHeaders = 4000 * cacheSize;
    int32_t total = 1000000 * cacheSize;
    s.dataArea = int64_t(904000) * cacheSize - 24;
    s.nodes.assign(size_t(s.numHeaders), Node{});
    // All nodes start on the free-node chain, in index order.
    for (int i = 0; i < s.numHeaders; ++i) s.nodes[size_t(i)] = {-1, 0, -1, i + 1 < s.numHeaders ? i + 1 : -1, -1};
    s.freeNode = 0;
    ZNReport::message("1.\n");

    uint8_t* base = MakeScratch(total);
    if (base) {
        ZNReport::message("CDHDCache::Init(): re-interpreting cache memory...\n");
        s.control = reinterpret_cast<int32_t*>(base);
        s.heapBase = base;
        ZNReport::message("CDHDCache::Init(): copying data into cache memory...\n");
        int32_t* c = s.control;
        // Fresh heap: the used list is empty, header 0 is one free block covering the whole data
        // area, and headers 1 to numHeaders − 1 form the spare stack.
        c[USED_HEAD] = c[USED_TAIL] = -1;
        H(0)[H_SIZE] = int32_t(s.dataArea);
        H(0)[H_FILE] = -1;
        H(0)[H_OFFSET] = 24 + 24 * s.numHeaders;
        H(0)[H_NEXT] = H(0)[H_PREV] = -1;
        H(0)[H_KEY] = 0;
        c[FREE_HEAD] = c[FREE_TAIL] = 0;
        for (int i = 1; i < s.numHeaders; ++i) {
            int32_t* h = H(i);
            h[H_SIZE] = 0;
            h[H_FILE] = -1;
            h[H_OFFSET] = 0;
            h[H_NEXT] = i + 1 < s.numHeaders ? i + 1 : -1;
            h[H_PREV] = -1;
            h[H_KEY] = 0;
        }
        c[SPARE_TOP] = s.numHeaders > 1 ? 1 : -1;
        c[SPARE_BOTTOM] = s.numHeaders > 1 ? s.numHeaders - 1 : -1;
        ZNReport::message("12. numBlockHeaders=%d\n", s.numHeaders);
    }
    ZNReport::message("CDHDCache::Init(): building cache lookup table...\n");
    ClearLookup();
    if (s.control)
        for (int h = s.control[USED_HEAD]; h != -1; h = H(h)[H_NEXT]) AddNode(H(h)[H_FILE], H(h)[H_KEY], h);

    ZNReport::message("CDHDCache::Init(): memory-mapping CD files...\n");
    // The HD copy of each file is tried first and served in place. A CD copy is served through the
    // scratch cache when one exists.
    for (int f = 0; f < DataFile::Count; ++f) {
        std::string hd = DataFilePath(s.options.hdPath, kDataFiles[f].name);
        ZNReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", hd.c_str());
        if (Readable(hd) && MapFile(f, hd, true)) continue;
        // Without a CD path there is no folder to look in; the name is only logged.
        std::string cd = s.options.cdPath.empty() ? std::string(kDataFiles[f].name)
                                                  : DataFilePath(s.options.cdPath, kDataFiles[f].name);
        ZNReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", cd.c_str());
        if (!s.options.cdPath.empty() && Readable(cd) && MapFile(f, cd, false)) continue;
        // The files mapped so far are closed before the fatal report ends the process.
        for (int g = 0; g <= f; ++g) s.files[g].Close();
        ZNReport::fatal(
            "CDHDCache::Init(): the file '%s' could be opened neither from the hard disk nor from the CD. Please "
            "insert the game CD, or reinstall the game.\n",
            kDataFiles[f].name);
    }
    ZNReport::message("15.\n");
    RefreshFastPath();
    return true;
}

void CDHDCache::shutdown() {
    State& s = S();
    ZNReport::message("CDHDCache::shutdown: shutting down...\n");
    s.nodes.clear();
    s.nodes.shrink_to_fit();
    s.freeNode = -1;
    ClearLookup();
    // control is cleared before the mapping is released, so InPlace and the heap routines stop
    // using the scratch memory.
    s.control = nullptr;
    s.heapBase = nullptr;
    bool hadScratch = s.scratch != nullptr;
    s.scratch.reset();
    for (auto& f : s.files) f.Close();
    ClearPatches();
    CDHDCache::RefreshFastPath();
    s.initialised = false;
    // The scratch file is removed only when this run had one mapped.
    if (hadScratch) {
        ZNReport::message("CDHDCache::shutdown: removing cache file '%s'\n", s.scratchPath.c_str());
        std::remove(s.scratchPath.c_str());
    }
    ZNReport::message("CDHDCache::shutdown: shut down\n");
}

bool CDHDCache::IsOnHD(int file) { return ValidFile(file) && S().onHD[file]; }
int32_t CDHDCache::FileSize(int file) { return ValidFile(file) ? S().files[file].size() : 0; }

CDHDCache::HeapStats CDHDCache::heapStats() {
    State& s = S();
    HeapStats st;
    st.dataArea = s.dataArea;
    st.evictions = s.evictions;
    // Without a scratch cache, only the data area and eviction count are filled in; the block
    // counts stay zero.
    if (!s.control) return st;
    for (int h = s.control[USED_HEAD]; h != -1; h = H(h)[H_NEXT]) {
        ++st.usedBlocks;
        st.usedBytes += H(h)[H_SIZE];
    }
    for (int h = s.control[FREE_HEAD]; h != -1; h = H(h)[H_NEXT]) {
        ++st.freeBlocks;
        st.freeBytes += H(h)[H_SIZE];
        st.largestFree = std::max(st.largestFree, H(h)[H_SIZE]);
    }
    for (int h = s.control[SPARE_TOP]; h != -1; h = H(h)[H_NEXT]) ++st.spareHeaders;
    return st;
}

// Every change of a mapping or of the patch table ends here, so every record served before
// it counts as possibly replaced.
void CDHDCache::RefreshFastPath() {
    State& s = S();
    for (int f = 0; f < DataFile::Count; ++f) {
        ++generation_[f];
        FastFile& ff = fast_[f];
        bool patched = false;
        if (s.options.useVerData)
            for (int b = 0; b < kPatchBuckets && !patched; ++b) patched = s.patchBuckets[f][b] != -1;
        // A file with any patch, or one read through the cache, or one that is closed, gets zero
        // counts. Callers then take the full lookup path.
        bool usable = s.files[f].isOpen() && InPlace(f) && !patched;
        int32_t size = s.files[f].size(), recordSize = kDataFiles[f].recordSize;
        ff.base = s.files[f].base();
        ff.recordSize = recordSize;
        // The division rounds down, so a partial record at the end of the file is not counted.
        ff.indexRecords = usable && recordSize == kIndexRecordSize ? uint32_t(size / recordSize) : 0;
        ff.contentBytes = usable && recordSize == -1 ? uint64_t(size) : 0;
        ff.fixedRecords = usable && recordSize > 0 ? uint32_t(size / recordSize) : 0;
    }
}

// ---- records ----------------------------------------------------------------------------

namespace {

// Copies a chunk of fixed-size records of a CD file into the cache. The part of the chunk
// that lies beyond the end of the file is zero-filled.
const uint8_t* CacheIn(int f, int n) {
    State& s = S();
    if (!s.control) {
        ZNReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return nullptr;
    }
    int r = kDataFiles[f].recordsPerChunk, size = kDataFiles[f].recordSize;
    // k is the first record of the chunk and serves as the cache key. With 16 records per chunk,
    // record 37 gives k = 32: records 32 to 47 are copied, and the result points 5 records into
    // the block.
    int k = r > 1 ? n - n % r : n;
    int h = GetCacheSpace(f, k, r * size);
    if (h == -1) return nullptr;
    uint8_t* dst = BlockData(h);
    int64_t from = int64_t(k) * size;
    // avail is how much of the chunk the file really holds. It is 0 when the chunk starts at or
    // past the end of the file.
    int64_t avail = std::clamp<int64_t>(s.files[f].size() - from, 0, int64_t(r) * size);
    s.files[f].Read(from, int32_t(avail), dst);
    std::memset(dst + avail, 0, size_t(int64_t(r) * size - avail));
    AddNode(f, k, h);
    return dst + int64_t(n - k) * size;
}

}  // namespace

const uint8_t* CDHDCache::GetItemFull(int f, int n) {
    State& s = S();
    if (!ValidFile(f) || kDataFiles[f].recordSize <= 0 || n < 0) {
        ZNReport::warning("CDHDCache::GetItem: no fixed-size record %d of file %d.\n", n, f);
        return nullptr;
    }
    int size = kDataFiles[f].recordSize;
    if (const Patch* p = FindPatch(f, n)) {
        // A patch of length 0 marks the record as absent. A patch shorter than one record is
        // refused as well.
        if (p->length == 0) return nullptr;
        if (p->length < size) {
            ZNReport::warning("CDHDCache::GetItem: patch of record %d of file %d has %d bytes. ignored.\n", n, f,
                              p->length);
            return nullptr;
        }
        return s.verdata.base() + p->offset;
    }
    // The record has to lie entirely inside the file.
    if (!s.files[f].isOpen() || int64_t(n) * size + size > s.files[f].size()) return nullptr;
    if (InPlace(f)) return s.files[f].base() + int64_t(n) * size;
    int r = kDataFiles[f].recordsPerChunk;
    int k = n - n % r;
    int node = FindNode(f, k);
    if (node != -1) {
        int h = S().nodes[size_t(node)].header;
        Touch(h);
        return BlockData(h) + int64_t(n - k) * size;
    }
    return CacheIn(f, n);
}

const uint8_t* CDHDCache::GetCacheItemFull(int i, int c, int n, int32_t* length, int32_t* extra) {
    State& s = S();
    int32_t dummyLength, dummyExtra;
    // Both outputs are optional and are set to 0 first, so every null return leaves them at 0.
    if (!length) length = &dummyLength;
    if (!extra) extra = &dummyExtra;
    *length = 0;
    *extra = 0;
    if (CApp::shutdownSequenceStarted) {
        ZNReport::error("CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not set '*size = 0' and 'return NULL'!");
        return nullptr;
    }
    if (!ValidFile(i) || !ValidFile(c) || kDataFiles[i].recordSize != kIndexRecordSize ||
        kDataFiles[c].recordSize != -1 || n < 0) {
        ZNReport::warning("CDHDCache::GetCacheItem: no record %d of files %d/%d.\n", n, i, c);
        return nullptr;
    }
    if (const Patch* p = FindPatch(c, n)) {
        *extra = p->extra;
        if (p->length == 0) return nullptr;
        *length = p->length;
        return s.verdata.base() + p->offset;
    }
    const uint8_t* index;
    // The index record is read straight from the mapping when both files are in place. Otherwise
    // it goes through GetItem, which may copy its chunk into the cache.
    if (InPlace(i) && InPlace(c)) {
        if (int64_t(n) * kIndexRecordSize + kIndexRecordSize > s.files[i].size()) return nullptr;
        index = s.files[i].base() + int64_t(n) * kIndexRecordSize;
    } else {
        index = GetItem(i, n);
        if (!index) {
            ZNReport::warning("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
            return nullptr;
        }
    }
    // An index record holds three little-endian int32 values: offset, length and extra. A negative
    // offset or a length of 0 or less means there is no record.
    int32_t offset = LoadLE32(index), len = LoadLE32(index + 4);
    *extra = LoadLE32(index + 8);
    if (offset < 0 || len <= 0) return nullptr;
    if (int64_t(offset) + len > s.files[c].size()) {
        ZNReport::warning("CDHDCache::GetCacheItem: record %d of '%s' (offset %d, length %d) lies outside the file. "
                          "treated as absent.\n",
                          n, kDataFiles[c].name, offset, len);
        return nullptr;
    }
    if (InPlace(c)) {
        *length = len;
        return s.files[c].base() + offset;
    }
    // Content blocks are keyed by record number, not by chunk, because each record has its own
    // size.
    int node = FindNode(c, n);
    if (node != -1) {
        int h = s.nodes[size_t(node)].header;
        Touch(h);
        *length = std::min(len, H(h)[H_SIZE]);
        return BlockData(h);
    }
    // A record larger than the whole data area could never fit. GetCacheSpace would evict
    // everything and then end the process.
    if (s.control && len > s.dataArea) {
        ZNReport::warning("CDHDCache::GetCacheItem: record %d of '%s' (%d bytes) is larger than the cache. treated "
                          "as absent.\n",
                          n, kDataFiles[c].name, len);
        return nullptr;
    }
    int h = GetCacheSpace(c, n, len);
    if (h == -1) return nullptr;
    s.files[c].Read(offset, len, BlockData(h));
    AddNode(c, n, h);
    *length = len;
    return BlockData(h);
}

void CDHDCache::Evict(int f, int n) {
    State& s = S();
    // Only blocks of CD files that are held in the cache can be dropped. Chunked files are keyed
    // by the first record of the chunk.
    if (!ValidFile(f) || n < 0 || s.onHD[f] || !s.control) return;
    int r = kDataFiles[f].recordsPerChunk;
    int node = FindNode(f, n - n % r);
    if (node == -1) return;
    DropBlock(s.nodes[size_t(node)].header);
}

// ---- staff writer -----------------------------------------------------------------------

bool CDHDCache::AddVersionedItem(int i, int c, int n, int32_t extra, const uint8_t* data, int32_t length) {
    State& s = S();
    if (!ValidFile(i) || !ValidFile(c) || kDataFiles[i].recordSize != kIndexRecordSize ||
        kDataFiles[c].recordSize != -1 || n < 0 || n >= kMaxWritableRecord || length < 0 ||
        (length > 0 && !data)) {
        ZNReport::warning("CDHDCache::AddVersionedItem: refused record %d of files %d/%d (%d bytes).\n", n, i, c,
                          length);
        return false;
    }
    // The cached copy is dropped first. When either file is not on the HD, that is all that
    // happens, and the call reports success.
    Evict(c, n);
    if (!s.onHD[i] || !s.onHD[c]) return true;

    std::string indexPath = s.files[i].name(), contentPath = s.files[c].name();
    // Each mapping is closed before its file is opened for writing. Both are mapped again at the
    // end.
    s.files[i].Close();
    FILE* idx = std::fopen(indexPath.c_str(), "r+b");
    if (!idx)
        ZNReport::fatal(
            "CDHDCache::AddVersionedItem: failed to open file '%s' with mode 'r+b'. check file attributes. file "
            "should be writable. old error message said 'You are using a maximum install, but do not have your "
            "CdRomDataPath set to the installed directory in your zn.cfg file. With a maximum install, this should "
            "not point to your cdrom drive, but instead to the location where the files are installed.'\n",
            indexPath.c_str());
    uint8_t old[kIndexRecordSize] = {};
    int32_t oldOffset = -1, oldLength = 0;
    // An index too short for record n leaves oldOffset at −1 and oldLength at 0. That makes any
    // non-empty write an append.
    if (std::fseek(idx, long(n) * kIndexRecordSize, SEEK_SET) == 0 &&
        std::fread(old, 1, sizeof old, idx) == sizeof old) {
        oldOffset = LoadLE32(old);
        oldLength = std::max(0, LoadLE32(old + 4));
    }
    uint8_t rec[kIndexRecordSize];
    bool ok = true;
    FILE* content = nullptr;
    // Data that is longer than before, or a record that had no data, is appended to the content
    // file. With an old length of 100, a new length of 150 is appended, while a new length of 80
    // overwrites the old bytes in place and the record length becomes 80.
    if (length > oldLength || (length > 0 && oldOffset < 0)) {
        s.files[c].Close();
        content = std::fopen(contentPath.c_str(), "r+b");
        long end = -1;
        if (content && std::fseek(content, 0, SEEK_END) == 0) end = std::ftell(content);
        // Offsets are stored as int32, so an append that would end past INT32_MAX is refused.
        if (end < 0 || int64_t(end) + length > INT32_MAX) ok = false;
        else ok = std::fwrite(data, 1, size_t(length), content) == size_t(length);
        // A failed append is recorded as −1 and 0. The index write below is then skipped, because
        // ok is false.
        StoreLE32(rec, ok ? int32_t(end) : -1);
        StoreLE32(rec + 4, ok ? length : 0);
    } else if (length <= 0) {
        StoreLE32(rec, -1);
        StoreLE32(rec + 4, 0);
    } else {
        StoreLE32(rec, oldOffset);
        StoreLE32(rec + 4, length);
        s.files[c].Close();
        content = std::fopen(contentPath.c_str(), "r+b");
        ok = content && std::fseek(content, oldOffset, SEEK_SET) == 0 &&
             std::fwrite(data, 1, size_t(length), content) == size_t(length);
    }
    StoreLE32(rec + 8, extra);
    if (ok) ok = std::fseek(idx, long(n) * kIndexRecordSize, SEEK_SET) == 0 && std::fwrite(rec, 1, sizeof rec, idx) == sizeof rec;
    std::fclose(idx);
    if (content) std::fclose(content);
    if (!ok) ZNReport::error("CDHDCache::AddVersionedItem: could not write record %d of '%s'.\n", n, contentPath.c_str());
    MapFile(i, indexPath, true);
    MapFile(c, contentPath, true);
    RefreshFastPath();
    return ok;
}

// ---- version file -----------------------------------------------------------------------

namespace {
void LoadVersionImage();
}

void LoadVersionFile() {
    State& s = S();
    ZNReport::message("LoadVersionFile(): begin.\n");
    if (!s.options.useVerData) return;
    ClearPatches();
    CDHDCache::RefreshFastPath();
    // The probe only checks that the file manager finds the file. The mapping is then made from
    // the path in the HD folder.
    FILE* probe = FileManager::open("verdata.mul", "rb");
    if (!probe) return;
    FileManager::close(probe);
    std::string path = DataFilePath(s.options.hdPath, "verdata.mul");
    ZNReport::message("LoadVersionFile(): mapping file '%s'.\n", path.c_str());
    s.verdata.setName(path.c_str());
    if (!s.verdata.Open() && !s.verdata.isOpen()) return;
    LoadVersionImage();
    CDHDCache::RefreshFastPath();
}

namespace {

// Reads the entries of the mapped version file into the patch table and the tables of
// ids 31-33, each entry checked against the file first.
void LoadVersionImage() {
    State& s = S();
    const uint8_t* base = s.verdata.base();
    int64_t size = s.verdata.size();
    // The file is a 4-byte entry count followed by 20-byte entries. The count is clamped to what
    // fits: 104 bytes hold (104 − 4) / 20 = 5 entries.
    if (size < 4) return;
    int64_t count = LoadLE32(base);
    int64_t room = (size - 4) / 20;
    if (count < 0 || count > room) {
        ZNReport::warning("LoadVersionFile(): entry count %lld does not fit the file (%lld entries). reading %lld.\n",
                          (long long)count, (long long)room, (long long)std::clamp<int64_t>(count, 0, room));
        count = std::clamp<int64_t>(count, 0, room);
    }
    for (int64_t e = 0; e < count; ++e) {
        const uint8_t* p = base + 4 + 20 * e;
        int32_t file = LoadLE32(p), block = LoadLE32(p + 4), offset = LoadLE32(p + 8), length = LoadLE32(p + 12),
                extra = LoadLE32(p + 16);
        // An entry is used when it names a data file or one of the special ids from kAnimData to
        // kFonts. Any other id is skipped without a report.
        bool known = (file >= 0 && file < DataFile::Count) || (file >= VersionPatch::kAnimData && file <= VersionPatch::kFonts);
        if (!known) continue;
        // Each entry's bytes have to lie inside the version file before anything reads them.
        if (offset < 0 || length < 0 || int64_t(offset) + length > size || block < 0) {
            ZNReport::warning("LoadVersionFile(): entry %lld (file %d, block %d, offset %d, length %d) lies outside "
                              "'verdata.mul'. ignored.\n",
                              (long long)e, file, block, offset, length);
            continue;
        }
        const uint8_t* data = base + offset;
        if (file < DataFile::Count) {
            // The entry is pushed at the head of its bucket, so FindPatch finds the last entry for
            // a record first.
            s.patches.push_back({block, offset, length, extra, s.patchBuckets[file][block & (kPatchBuckets - 1)]});
            s.patchBuckets[file][block & (kPatchBuckets - 1)] = int32_t(s.patches.size() - 1);
        } else if (file == VersionPatch::kAnimData) {
            AnimData::ApplyPatch(block, data, size_t(length));
        } else if (file == VersionPatch::kHues) {
            // A hue patch covers 8 entries, so entry block × 8 + 7 has to exist. Its data must
            // hold a 4-byte header plus 8 entries.
            if (int64_t(block) * 8 + 7 >= VersionPatch::kHueEntries || length < 4 + 8 * VersionPatch::kHueEntrySize)
                ZNReport::warning("LoadVersionFile(): hue patch %d (%d bytes) out of range. ignored.\n", block, length);
            else if (s.hueSink)
                s.hueSink(block, data, size_t(length));
        } else {
            if (block >= VersionPatch::kFontCount || !FontPatchFits(data, size_t(length)))
                ZNReport::warning("LoadVersionFile(): font patch %d (%d bytes) out of range. ignored.\n", block, length);
            else if (s.fontSink)
                s.fontSink(block, data, size_t(length));
        }
    }
}

}  // namespace

void CDHDCache::InitInMemory(const std::vector<std::vector<uint8_t>>& files, std::vector<uint8_t> verdata) {
    State& s = S();
    // Tears down the previous state first. Every file is then treated as on the HD and served in
    // place, with no scratch cache, and an index missing from the vector gives an empty file.
    shutdown();
    s.initialised = true;
    for (int f = 0; f < DataFile::Count; ++f) {
        s.files[f].setName(kDataFiles[f].name);
        s.files[f].OpenMemory(size_t(f) < files.size() ? files[size_t(f)] : std::vector<uint8_t>());
        s.onHD[f] = true;
    }
    RefreshFastPath();
    // The version data is moved into the mapping, so the patches point into memory owned by
    // verdata.
    if (s.options.useVerData && !verdata.empty()) {
        s.verdata.setName("verdata.mul");
        s.verdata.OpenMemory(std::move(verdata));
        LoadVersionImage();
        CDHDCache::RefreshFastPath();
    CDHDCache::RefreshFastPath();
    }
}
