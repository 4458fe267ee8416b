// The memory manager's start, stop, allocation and pointer validation.
#include "core/MemoryManager.h"

#include <cstdlib>

#include "core/ZNReport.h"

namespace MemoryManager {
namespace {
// Set by startup and cleared by shutdown; within this file only isStarted reads it, and allocation
// works whether or not the manager was started.
bool started = false;
}

void startup() {
    ZNReport::message("MemoryManager::start\n");
    started = true;
    ZNReport::message("MemoryManager::started\n");
}

void shutdown() {
    ZNReport::message("MemoryManager::shutdown: stopping...\n");
    ZNReport::message("MemoryManager::report:\n");
    // Allocations go straight to malloc and free with no tracking, so shutdown has no
    // per-allocation figures to print.
    ZNReport::message(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n");
    started = false;
    ZNReport::message("MemoryManager::stopped.\n");
}

bool isStarted() { return started; }

void* GetMem(long size) {
    // The sign is checked while the size is still a long, because converting a negative long to
    // size_t would request an enormous block instead.
    if (size <= 0) {
        ZNReport::error("MemoryManager::GetMem: size <= 0\n");
        return nullptr;
    }
    void* m = std::malloc(size_t(size));
    if (!m) ZNReport::error("MemoryManager::GetMem: m == 0\n");
    return m;
}

void FreeMem(void* p) { std::free(p); }

bool validateRawPointer(const void* p, const uint32_t* validationWord, const char* file, int line) {
    if (!p) {
        ZNReport::warning("MemoryManager::validateRawPointer: NULL pointer (%s, %d).\n", file, line);
        return false;
    }
    // The address is compared as an integer, so only a pointer holding exactly the freed pattern
    // is caught. A pointer elsewhere into freed memory passes this step and fails only if its
    // validation word was overwritten.
    if (reinterpret_cast<uintptr_t>(p) == FREED_POINTER_PATTERN) {
        ZNReport::warning("MemoryManager::validateRawPointer: pointer is 0xDDDDDDDD, freed memory (%s, %d).\n",
                          file, line);
        return false;
    }
    // The word pointer is checked for null on its own, because a caller may pass a non-null object
    // with no word. The ZN_VALID_OBJECT macro passes null here only when the object itself is
    // null, which the first check already rejects.
    if (!validationWord || *validationWord != VALID_OBJECT_BIT_PATTERN) {
        ZNReport::warning("MemoryManager::validateRawPointer: validation word is not 0xFEEDBEEF (%s, %d).\n", file,
                          line);
        return false;
    }
    return true;
}

}  // namespace MemoryManager
