// The flock() backend of the instance locks.
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>

namespace platform {
namespace {

std::string LockFolder() {
    std::string folder;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        mkdir(run, 0700);  // normally present; made when a test points it at a new folder
        folder = std::string(run) + "/zn";
    } else {
        folder = "/tmp/zn-" + std::to_string(getuid());
    }
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Lock names may hold characters that do not belong in a file name.
std::string LockPath(const std::string& name) {
    std::string file;
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return LockFolder() + "/" + file + ".lock";
}

class FlockInstanceLocks final : public InstanceLocks {
public:
    bool Acquire(const std::string& name) override {
        if (held_.count(name)) return true;
        int fd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return true;  // no lock folder: do not lock the user out
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        held_[name] = fd;
        return true;
    }
    bool HeldElsewhere(const std::string& name) override {
        if (held_.count(name)) return false;
        int fd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
