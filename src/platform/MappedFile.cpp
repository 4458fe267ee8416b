// POSIX mmap backend of the mapped-file classes.
#include "platform/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool MappedFile::Open(const std::string& path, int* errorCode) {
    // Any earlier mapping or buffer is released first, so a failed Open leaves the object closed
    // rather than still serving the previous file.
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // EINVAL stands in when errno holds no error, so a caller gets a nonzero code on this
        // failure.
        if (errorCode) *errorCode = errno ? errno : EINVAL;
        ::close(fd);
        return false;
    }
    size_t size = size_t(st.st_size);
    // An empty file is not mapped, since mmap rejects a zero length; it opens with a null data
    // pointer and size 0.
    if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            if (errorCode) *errorCode = errno;
            ::close(fd);
            return false;
        }
        ::madvise(p, size, MADV_RANDOM);
        data_ = static_cast<const uint8_t*>(p);
        mapped_ = true;
    }
    ::close(fd);
    size_ = size;
    open_ = true;
    return true;
}

void MappedFile::OpenMemory(std::vector<uint8_t> bytes) {
    Close();
    // data_ now points into memory_, and mapped_ stays false, so Close clears the vector instead
    // of unmapping it.
    memory_ = std::move(bytes);
    data_ = memory_.data();
    size_ = memory_.size();
    open_ = true;
}

void MappedFile::Close() {
    // Only a real mapping is unmapped; data_ may instead point into memory_ or be null after an
    // empty file.
    if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
    mapped_ = false;
    memory_.clear();
    memory_.shrink_to_fit();
    data_ = nullptr;
    size_ = 0;
    open_ = false;
}

bool WritableMappedFile::Open(const std::string& path, size_t size, int* errorCode) {
    Close();
    // A zero size is refused because mmap cannot map zero bytes.
    if (size == 0) {
        if (errorCode) *errorCode = EINVAL;
        return false;
    }
    // The scratch file is opened in place (its contents outlive the process), but never
    // through a link and only when it is a plain file of this user.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        return false;
    }
    struct stat st {};
    // The file is only grown to the requested size, never shrunk; a longer file keeps its extra
    // bytes outside the mapping.
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) err = EPERM;
    else if (size_t(st.st_size) < size && ::ftruncate(fd, off_t(size)) != 0) err = errno;
    if (err != 0) {
        if (errorCode) *errorCode = err;
        ::close(fd);
        return false;
    }
    // MAP_SHARED makes writes through data() reach the file itself.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // errno is saved before close, which may overwrite it.
    err = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
        if (errorCode) *errorCode = err;
        return false;
    }
    ::madvise(p, size, MADV_RANDOM);
    data_ = static_cast<uint8_t*>(p);
    size_ = size;
    return true;
}

void WritableMappedFile::Flush() {
    // MS_ASYNC schedules write-back without waiting for it to finish.
    if (data_) ::msync(data_, size_, MS_ASYNC);
}

void WritableMappedFile::Close() {
    if (!data_) return;
    Flush();
    ::munmap(data_, size_);
    // isOpen reads data_, so nulling it marks the object closed and makes a second Close do
    // nothing.
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
