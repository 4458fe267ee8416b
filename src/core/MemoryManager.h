// The memory manager: heap allocation with reports, and the validation word that objects
// held in lists carry so that a stale or freed pointer is caught before use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace MemoryManager {

constexpr uint32_t VALID_OBJECT_BIT_PATTERN = 0xFEEDBEEF;
// The pattern a debug heap leaves in freed memory.
constexpr uintptr_t FREED_POINTER_PATTERN = 0xDDDDDDDD;

void startup();
void shutdown();
bool isStarted();

// Allocates from the ordinary heap; reports a non-positive size or a failed allocation.
void* GetMem(long size);
void FreeMem(void* p);

// True when the pointer is usable: not null, not the freed pattern, and the object's
// validation word is VALID_OBJECT_BIT_PATTERN. Each failure warns with the source file and
// line of the caller.
bool validateRawPointer(const void* p, const uint32_t* validationWord, const char* file, int line);

}  // namespace MemoryManager

// Checks an object that carries a `validationWord` member.
#define ZN_VALID_OBJECT(ptr) \
    MemoryManager::validateRawPointer((ptr), (ptr) ? &(ptr)->validationWord : nullptr, __FILE__, __LINE__)
