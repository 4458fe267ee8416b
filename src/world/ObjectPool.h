// A free-list pool for the numerous world objects (land tiles, statics, server items): memory
// comes in blocks of a fixed number of objects, a released object's memory goes back on the
// free list, and walking the world allocates only when a pool grows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ObjectPool {
public:
    // Constant-initialised, so that objects made during static initialisation elsewhere
    // find their pool ready.
    constexpr ObjectPool(const char* name, size_t objectSize, int perBlock)
        : name_(name), objectSize_(objectSize), stride_(RoundUp(objectSize)), perBlock_(perBlock) {}
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Inline: the view's land and statics pass through here by the thousand as the player
    // walks.
    void* Allocate() {
        if (!free_) Grow();
        FreeNode* node = free_;
        free_ = node->next;
        ++inUse_;
        return node;
    }
    void Free(void* p) {
        if (!p) return;
        auto* node = static_cast<FreeNode*>(p);
        node->next = free_;
        free_ = node;
        if (--inUse_ < 0) Overfreed();
    }

    size_t ObjectSize() const { return objectSize_; }
    int InUse() const { return inUse_; }
    int Made() const { return made_; }
    int Blocks() const { return int(blocks_.size()); }

private:
    static constexpr size_t RoundUp(size_t n) {
        return (n + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    }
    struct FreeNode {
        FreeNode* next;
    };
    void Grow();
    void Overfreed();

    const char* name_;
    size_t objectSize_;
    size_t stride_;
    int perBlock_;
    FreeNode* free_ = nullptr;
    // Each block is one allocation: a count word, then the objects.
    std::vector<void*> blocks_;
    int inUse_ = 0;
    int made_ = 0;
};

// Class-specific allocation through a pool: objects of exactly the pooled size come from
// it; a derived class of another size falls back to the ordinary heap.
#define ZN_POOLED_CLASS(pool)                                                   \
    static void* operator new(size_t size) {                                    \
        return size == (pool).ObjectSize() ? (pool).Allocate() : ::operator new(size); \
    }                                                                           \
    static void operator delete(void* p, size_t size) {                         \
        if (size == (pool).ObjectSize())                                        \
            (pool).Free(p);                                                     \
        else                                                                    \
            ::operator delete(p);                                               \
    }
