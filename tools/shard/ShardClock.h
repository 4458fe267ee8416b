// The shard's notion of time: a monotonic millisecond clock that tests can replace.
#pragma once

#include <cstdint>

namespace shard {

class ShardClock {
public:
    virtual ~ShardClock() = default;
    // Milliseconds on a monotonic scale; only differences mean anything.
    virtual uint64_t NowMs() = 0;
};

// The process's steady clock.
class SteadyClock final : public ShardClock {
public:
    uint64_t NowMs() override;
};

// A clock that moves only when told to, for expiry and idle tests.
class ManualClock final : public ShardClock {
public:
    uint64_t NowMs() override { return now_; }
    void Advance(uint64_t ms) { now_ += ms; }

private:
    uint64_t now_ = 1000000;
};

}  // namespace shard
