// Opening and reading of the memory-mapped data files, with the message boxes that tell the
// user which file failed.
#include "data/MMF.h"

#include <cstdio>
#include <cstring>

#include "core/ZNReport.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace {
void Box(const char* format, const std::string& name, int error) {
    char text[1200];
    std::snprintf(text, sizeof text, format, name.c_str(), error);
    platform::GetDialogs().MessageBox(text, "MMF Error", platform::BoxIcon::Error);
}
}  // namespace

void CMMF::setName(const char* name) {
    if (!name) ZNReport::fatal("CMMF::setName: new_name == NULL\n");
    name_ = name;
}

const uint8_t* CMMF::Open() {
    int error = 0;
    if (!file_.Open(name_, &error)) {
        Box("Failed to open mmf %s: Error %d.", name_, error);
        return nullptr;
    }
    // A file of more than 2 GB cannot be addressed by the 32-bit offsets of its index.
    if (file_.size() > size_t(INT32_MAX)) {
        Box("Failed to create mapping for mmf %s: Error %d.", name_, 27 /* EFBIG */);
        file_.Close();
        return nullptr;
    }
    return file_.data();
}

const uint8_t* CMMF::OpenMemory(std::vector<uint8_t> bytes) {
    if (bytes.size() > size_t(INT32_MAX)) return nullptr;
    file_.OpenMemory(std::move(bytes));
    return file_.data();
}

int32_t CMMF::Read(int64_t offset, int32_t length, void* destination) const {
    if (offset < 0 || length < 0 || uint64_t(offset) + uint64_t(length) > file_.size()) return 0;
    if (length > 0) std::memcpy(destination, file_.data() + offset, size_t(length));
    return length;
}

uint8_t* CMMF_Wr::Open() {
    int error = 0;
    if (size_ <= 0 || !file_.Open(name_, size_t(size_), &error)) {
        char text[1200];
        std::snprintf(text, sizeof text, "Failed to open mmf_wr %s: Error %d.", name_.c_str(), error);
        platform::GetDialogs().MessageBox(text, "MMF Error", platform::BoxIcon::Error);
        return nullptr;
    }
    return file_.data();
}
