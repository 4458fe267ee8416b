// Server dialogs (0xB0): the client's reply (0xB1) is decoded and logged.
#include "Shard.h"
#include "ShardLog.h"
#include "Speech.h"

#include <string>

namespace shard {

// serial, dialog id, button, the set switches, the entries (id, length, UTF-16 characters):
// logged as "decoded 0xB1 serial=0x... dialog=ID button=B switches=[a,b] entries=[id:"text",...]".
bool Shard::OnDialogReply(Connection& c, PacketReader& r) {
    const uint32_t serial = r.Get32(), dialog = r.Get32(), button = r.Get32();
    const uint32_t switchCount = r.Get32();
    if (r.Failed() || switchCount > r.Remaining() / 4) {
        log_.Line("conn %u: bad 0xB1: cut short", c.Id());
        return false;
    }
    std::string switches;
    for (uint32_t i = 0; i < switchCount; ++i) switches += (i ? "," : "") + std::to_string(r.Get32());
    const uint32_t entryCount = r.Get32();
    if (r.Failed() || entryCount > r.Remaining() / 4) {
        log_.Line("conn %u: bad 0xB1: cut short", c.Id());
        return false;
    }
    std::string entries;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint16_t id = r.Get16(), length = r.Get16();
        const uint8_t* units = r.GetBytes(size_t(length) * 2);
        if (r.Failed()) {
            log_.Line("conn %u: bad 0xB1: entry %u cut short", c.Id(), i);
            return false;
        }
        entries += (i ? "," : "") + std::to_string(id) + ":" + LogQuoted(Utf16ToUtf8(units, size_t(length) * 2, true));
    }
    if (r.Remaining() != 0) log_.Line("conn %u: 0xB1 has %zu bytes after its entries", c.Id(), r.Remaining());
    log_.Line("conn %u: decoded 0xB1 serial=0x%08X dialog=%u button=%u switches=[%s] entries=[%s]", c.Id(), serial,
              dialog, button, switches.c_str(), entries.c_str());
    return true;
}

}  // namespace shard
