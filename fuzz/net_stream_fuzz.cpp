// Arbitrary bytes through the receive path of a server connection: the first byte picks a
// plain or compressed connection and how the rest is cut into receives; every packet is
// framed and dispatched to handlers that read their fields through the bounded reader.
#include <cstddef>
#include <cstdint>

#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/PacketTable.h"
#include "net/StreamCodec.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace {

volatile uint32_t sink;

// Reads as a real handler would: a few integers, a text field, then a pointer run of
// whatever the packet claims to hold.
void readFields(void*, CClientSock&, CPacketReader& r) {
    uint32_t sum = r.Get8();
    sum += r.Get16();
    sum += r.Get32();
    char text[31];
    r.GetText(text, sizeof text, 30);
    if (const uint8_t* p = r.GetPointer(r.Remaining() / 2))
        for (size_t i = 0; i < r.Remaining(); ++i) sum += p[i];
    sink = sum;
}

struct Setup {
    platform::CapturedDialogs dialogs;
    platform::ManualClock clock;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        for (int id = 0; id < PacketTable::kIdCount; ++id)
            if (PacketTable::IsIncoming(uint8_t(id)) && id != PacketTable::kIdPauseResume)
                PacketManager::RegisterHandler(uint8_t(id), readFields);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0) return 0;
    setup.dialogs.boxes.clear();
    setup.dialogs.trace.clear();

    const uint8_t mode = data[0];
    ++data;
    --size;

    // The decoder alone, with a small output so that the full-output stop is exercised.
    {
        uint8_t out[37];
        unsigned bit = mode & 7;
        size_t pos = 0;
        while (pos < size) {
            StreamCodec::DecodeResult r = StreamCodec::Decode(data + pos, size - pos, &bit, out, sizeof out);
            if (r.consumed == 0 && r.produced == 0) break;
            pos += r.consumed;
        }
    }

    // The whole receive path, on a connection that is the main one or a side one.
    CClientSock* socket = ConnectionList::CreateSocket();
    socket->compressedFlag = mode & 1;
    if (mode & 2) ConnectionList::mainSocket = socket;
    size_t piece = 1 + (mode >> 2);
    for (size_t pos = 0; pos < size;) {
        size_t n = piece < size - pos ? piece : size - pos;
        size_t taken = socket->ReceiveBytes(data + pos, n);
        socket->ProcessReceived();
        if (taken == 0) break;  // a full buffer that framing cannot empty: nothing more fits
        pos += taken;
    }
    ConnectionList::Reset();
    return 0;
}
