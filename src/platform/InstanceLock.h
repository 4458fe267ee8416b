// Named process-wide locks that tell whether another client (or the patcher) runs.
#pragma once
#include <set>
#include <string>

namespace platform {

class InstanceLocks {
public:
    virtual ~InstanceLocks() = default;
    // Takes the named lock for the life of the process (or until Release). False when
    // another process holds it.
    virtual bool Acquire(const std::string& name) = 0;
    // True when another process holds the named lock; takes nothing.
    virtual bool HeldElsewhere(const std::string& name) = 0;
    virtual void Release(const std::string& name) = 0;
};

// flock() on files in the user's runtime folder ("$XDG_RUNTIME_DIR/zn", else
// "/tmp/zn-<uid>"): a crashed process leaves no stale lock behind. The folder is used only
// when it is a real folder of this user with mode 0700, since anyone may create a name in
// /tmp first and hold the locks there; otherwise an error line says why, and the locks
// behave as if no other client ran (the user is never locked out). Lock files are never
// opened through a link.
InstanceLocks& SystemInstanceLocks();

// Whether the path is a folder (not a link to one) owned by `owner` with mode 0700; when
// not, `why` says what is wrong, in words that follow the folder's name.
bool IsPrivateFolder(const std::string& path, unsigned owner, std::string& why);

// Locks that other "processes" hold are listed in `elsewhere`.
class MemoryInstanceLocks final : public InstanceLocks {
public:
    bool Acquire(const std::string& name) override {
        if (elsewhere.count(name)) return false;
        held.insert(name);
        return true;
    }
    bool HeldElsewhere(const std::string& name) override { return elsewhere.count(name) != 0; }
    void Release(const std::string& name) override { held.erase(name); }
    std::set<std::string> held, elsewhere;
};

}  // namespace platform
