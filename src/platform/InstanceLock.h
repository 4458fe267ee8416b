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
// "/tmp/zn-<uid>"): a crashed process leaves no stale lock behind.
InstanceLocks& SystemInstanceLocks();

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
