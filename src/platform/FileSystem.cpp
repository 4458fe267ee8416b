// POSIX file-system operations.
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

FileStatus statusFrom(const struct stat& st) {
    FileStatus status;
    status.exists = true;
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return status;
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The process's file-creation mask, read without changing it (umask() can only be read by
// setting it, which would race with other threads creating files).
mode_t CurrentUmask() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

}  // namespace

FileStatus StatusOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? statusFrom(st) : FileStatus{};
}

FileStatus StatusOf(std::FILE* stream) {
    struct stat st;
    return stream && ::fstat(fileno(stream), &st) == 0 ? statusFrom(st) : FileStatus{};
}

bool PathExists(const std::string& path) { return StatusOf(path).exists; }

bool IsDirectory(const std::string& path) { return StatusOf(path).isDirectory; }

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    while (dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        names.emplace_back(item->d_name);
    }
    ::closedir(dir);
    return true;
}

bool MakeDirectory(const std::string& path, unsigned mode) { return ::mkdir(path.c_str(), mode_t(mode)) == 0; }

bool MakeDirectories(const std::string& path, unsigned mode) {
    // Each prefix that ends at a separator, then the whole path; failures (mostly "exists")
    // are judged by the result at the end.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') MakeDirectory(path.substr(0, i), mode);
    return IsDirectory(path);
}

std::FILE* OpenStream(const std::string& path, const char* mode) {
    if (!mode || (mode[0] != 'w' && mode[0] != 'a')) return std::fopen(path.c_str(), mode);
    bool update = std::strchr(mode, '+') != nullptr;
    int flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= mode[0] == 'w' ? O_TRUNC : O_APPEND;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

FileResult ReadFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FileResult::CannotOpen;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uint64_t(st.st_size) <= maxSize;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += size_t(n);
        }
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok ? FileResult::Ok : FileResult::Failed;
}

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes, bool privateMode) {
    // The temporary gets a name nobody can predict and is created exclusively (mkstemp), so
    // a link planted beside the file cannot redirect the write; it lives in the same folder
    // so that the rename stays on one file system and is atomic.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return FileResult::CannotOpen;
    std::string temp = folder + (slash == std::string::npos ? "/." : ".") + base.substr(0, 32) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return FileResult::CannotOpen;
    // The mode is set before any byte is written, so a private file is never readable by
    // others, not even for a moment. The old file is looked at with lstat: when the name is
    // a link, the link itself is replaced and whatever it leads to is neither written nor
    // asked for its mode.
    struct stat old;
    mode_t mode = privateMode ? 0600 : mode_t(0666 & ~CurrentUmask());
    if (!privateMode && ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 0777;
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && writeAll(fd, bytes);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileResult::Failed;
    }
    // The new name is durable only once the folder itself is synced.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileResult::Ok;
}

FileResult CreateNewFile(const std::string& path, std::string_view bytes, bool privateMode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateMode ? 0600 : 0666);
    if (fd < 0) return errno == EEXIST ? FileResult::Exists : FileResult::CannotOpen;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return FileResult::Failed;
    }
    return FileResult::Ok;
}

}  // namespace platform
