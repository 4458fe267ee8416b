// The free-list pool of world objects.
#include "world/ObjectPool.h"

#include <cstdlib>
#include <new>

#include "core/ZNReport.h"

ObjectPool::~ObjectPool() {
    for (void* block : blocks_) ::operator delete(block);
}

void ObjectPool::Grow() {
    size_t header = RoundUp(sizeof(int32_t));
    auto* block = static_cast<uint8_t*>(::operator new(header + stride_ * size_t(perBlock_)));
    *reinterpret_cast<int32_t*>(block) = perBlock_;
    blocks_.push_back(block);
    // Thread the new objects onto the free list so that the first of the block comes first.
    for (int i = perBlock_ - 1; i >= 0; --i) {
        auto* node = reinterpret_cast<FreeNode*>(block + header + stride_ * size_t(i));
        node->next = free_;
        free_ = node;
    }
    made_ += perBlock_;
}

void ObjectPool::Overfreed() {
    ZNReport::error("ObjectPool::Free: more objects of pool '%s' released than taken.\n", name_);
    inUse_ = 0;
}
