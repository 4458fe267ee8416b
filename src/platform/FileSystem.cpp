// POSIX file-system operations.
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return FileResult::CannotOpen;
    // The mode is set before any byte is written, so a private file is never readable by
    // others, not even for a moment.
    struct stat old;
    if (privateMode) ::fchmod(fd, 0600);
    else if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 0777);
    bool ok = writeAll(fd, bytes);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return FileResult::Failed;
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
