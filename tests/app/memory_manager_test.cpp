// The validation word check that guards objects taken from lists.
#include "core/MemoryManager.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {

struct Listed {
    uint32_t validationWord = MemoryManager::VALID_OBJECT_BIT_PATTERN;
};

TEST(MemoryManager, ValidationWordRejectsNullFreedAndStaleObjects) {
    TempInstall install;
    Listed alive, stale;
    stale.validationWord = 0;
    auto* freed = reinterpret_cast<Listed*>(uintptr_t(MemoryManager::FREED_POINTER_PATTERN));
    Listed* none = nullptr;
    EXPECT_TRUE(ZN_VALID_OBJECT(&alive));
    EXPECT_FALSE(ZN_VALID_OBJECT(&stale));
    EXPECT_FALSE(ZN_VALID_OBJECT(none));
    // The freed pattern is refused before anything is read through it.
    EXPECT_FALSE(MemoryManager::validateRawPointer(freed, nullptr, __FILE__, __LINE__));
    EXPECT_EQ(install.dialogs.boxes.size(), 0u);
    EXPECT_GE(install.TraceIndex("0xDDDDDDDD"), 0);
}

TEST(MemoryManager, GetMemReportsANonPositiveSize) {
    TempInstall install;
    EXPECT_EQ(MemoryManager::GetMem(0), nullptr);
    EXPECT_GE(install.TraceIndex("MemoryManager::GetMem: size <= 0"), 0);
    void* p = MemoryManager::GetMem(16);
    EXPECT_NE(p, nullptr);
    MemoryManager::FreeMem(p);
}

}  // namespace
