// The flock() backend of the instance locks.
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/PlatformReport.h"

namespace platform {
namespace {

// The folder of the lock files, or empty when it is not safe to use (reported).
std::string LockFolder() {
    std::string folder;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        mkdir(run, 0700);  // normally present; made when a test points it at a new folder
        folder = std::string(run) + "/zn";
    } else {
        folder = "/tmp/zn-" + std::to_string(getuid());
    }
    mkdir(folder.c_str(), 0700);
    std::string why;
    if (!IsPrivateFolder(folder, getuid(), why)) {
        Report(ReportLevel::Error,
               "InstanceLocks: the lock folder '%s' %s; it is not used, so other running clients go unseen. "
               "Remove it (it is made again, owned by you with mode 0700) or set XDG_RUNTIME_DIR.\n",
               folder.c_str(), why.c_str());
        return {};
    }
    return folder;
}

// Lock names may hold characters that do not belong in a file name.
std::string LockPath(const std::string& name) {
    std::string folder = LockFolder();
    if (folder.empty()) return {};
    std::string file;
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return folder + "/" + file + ".lock";
}

// The lock file, never through a link; -1 when there is no usable lock folder or file.
int OpenLockFile(const std::string& name) {
    std::string path = LockPath(name);
    if (path.empty()) return -1;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Report(ReportLevel::Error, "InstanceLocks: cannot open the lock file '%s'.\n", path.c_str());
    return fd;
}

}  // namespace

bool IsPrivateFolder(const std::string& path, unsigned owner, std::string& why) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) why = "cannot be made";
    else if (S_ISLNK(st.st_mode)) why = "is a symbolic link";
    else if (!S_ISDIR(st.st_mode)) why = "is not a folder";
    else if (st.st_uid != owner) why = "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
        why = std::string("has mode ") + mode + " instead of 0700";
    } else {
        why.clear();
        return true;
    }
    return false;
}

namespace {

class FlockInstanceLocks final : public InstanceLocks {
public:
    bool Acquire(const std::string& name) override {
        if (held_.count(name)) return true;
        int fd = OpenLockFile(name);
        if (fd < 0) return true;  // no usable lock folder: do not lock the user out
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        held_[name] = fd;
        return true;
    }
    bool HeldElsewhere(const std::string& name) override {
        if (held_.count(name)) return false;
        int fd = OpenLockFile(name);
        if (fd < 0) return false;
        bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!busy) flock(fd, LOCK_UN);
        close(fd);
        return busy;
    }
    void Release(const std::string& name) override {
        auto it = held_.find(name);
        if (it == held_.end()) return;
        flock(it->second, LOCK_UN);
        close(it->second);
        held_.erase(it);
    }

private:
    std::map<std::string, int> held_;
};

}  // namespace

InstanceLocks& SystemInstanceLocks() {
    static FlockInstanceLocks locks;
    return locks;
}

}  // namespace platform
