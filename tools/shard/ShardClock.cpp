// The steady clock behind the shard's timers.
#include "ShardClock.h"

#include <chrono>

namespace shard {

uint64_t SteadyClock::NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace shard
