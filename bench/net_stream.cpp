// Benchmarks of the network core against references measured in the same run: framing and
// dispatch of a 64 KB buffer against a bare scan of ids and lengths, and decoding of the
// compressed server stream against zlib's inflate of the same traffic.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketTable.h"
#include "net/StreamCodec.h"

namespace netbench {

inline void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, uint16_t(x >> 16));
    put16(v, uint16_t(x));
}

// Appends one packet of the mix.
inline void AppendPacket(std::mt19937& rng, std::vector<uint8_t>& out) {
    static const char* kWords[] = {"hail", "vendor", "buy", "sell", "guards", "bank", "the", "a", "of", "sword", "gold"};
    uint32_t serial = 0x40000000u | (rng() & 0xFFFF);
    uint16_t x = uint16_t(1400 + rng() % 64), y = uint16_t(1600 + rng() % 64);
    unsigned pick = rng() % 100;
    if (pick < 20) {  // walk acknowledged, 3
        out.insert(out.end(), {0x22, uint8_t(rng() & 0xFF), 0});
    } else if (pick < 30) {  // delete object, 5
        out.push_back(0x1D);
        put32(out, serial);
    } else if (pick < 40) {  // light level, 2
        out.insert(out.end(), {0x4F, uint8_t(rng() % 32)});
    } else if (pick < 50) {  // hit points, 9
        out.push_back(0xA1);
        put32(out, serial & 0xFFFF);
        put16(out, 100);
        put16(out, uint16_t(rng() % 100));
    } else if (pick < 65) {  // mobile moving, 17
        out.push_back(0x77);
        put32(out, serial & 0xFFFF);
        put16(out, 0x190);
        put16(out, x);
        put16(out, y);
        out.push_back(0);
        out.push_back(uint8_t(rng() % 8));
        put16(out, 0x83EA);
        out.push_back(0);
        out.push_back(1);
    } else if (pick < 80) {  // world item, variable, 14-19
        size_t start = out.size();
        out.insert(out.end(), {0x1A, 0, 0});
        put32(out, serial);
        put16(out, uint16_t(0x0EED + rng() % 16));
        put16(out, x);
        put16(out, y);
        out.push_back(0);
        if (rng() % 2) put16(out, uint16_t(rng() % 3000));
        size_t n = out.size() - start;
        out[start + 1] = uint8_t(n >> 8);
        out[start + 2] = uint8_t(n);
    } else if (pick < 90) {  // speech, variable, up to 60
        size_t start = out.size();
        out.insert(out.end(), {0x1C, 0, 0});
        put32(out, serial & 0xFFFF);
        put16(out, 0x190);
        out.push_back(0);
        put16(out, 0x3B2);
        put16(out, 3);
        const char* name = kWords[rng() % 11];
        for (int i = 0; i < 6; ++i) out.push_back(uint8_t(name[i % 4]));
        int words = 1 + int(rng() % 4);
        for (int w = 0; w < words; ++w) {
            for (const char* c = kWords[rng() % 11]; *c; ++c) out.push_back(uint8_t(*c));
            out.push_back(' ');
        }
        out.push_back(0);
        size_t n = out.size() - start;
        out[start + 1] = uint8_t(n >> 8);
        out[start + 2] = uint8_t(n);
    } else if (pick < 95) {  // sound, 12
        out.push_back(0x54);
        out.push_back(1);
        put16(out, uint16_t(rng() % 0x200));
        put16(out, 0);
        put16(out, x);
        put16(out, y);
        put16(out, 0);
    } else {  // worn item, 15
        out.push_back(0x2E);
        put32(out, serial);
        put16(out, uint16_t(0x1F00 + rng() % 64));
        out.push_back(0);
        out.push_back(uint8_t(rng() % 25));
        put32(out, serial & 0xFFFF);
        put16(out, uint16_t(rng() % 1000));
    }
}

// The ids of the mix, for registering handlers.
inline const std::vector<uint8_t>& MixIds() {
    static const std::vector<uint8_t> ids = {0x22, 0x1D, 0x4F, 0xA1, 0x77, 0x1A, 0x1C, 0x54, 0x2E};
    return ids;
}

}  // namespace netbench

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Whole packets of the mix filling at most 64 KB.
std::vector<uint8_t> framingBuffer() {
    std::mt19937 rng(1);
    std::vector<uint8_t> buf, packet;
    for (;;) {
        packet.clear();
        netbench::AppendPacket(rng, packet);
        if (buf.size() + packet.size() > CClientSock::kBufferSize) break;
        buf.insert(buf.end(), packet.begin(), packet.end());
    }
    return buf;
}

// The reference: read each id and its length, nothing else.
size_t scanPackets(const uint8_t* p, size_t n) {
    size_t pos = 0, count = 0;
    while (pos < n) {
        size_t len = PacketTable::kLength[p[pos]];
        if (len == PacketTable::kVariable) len = size_t(p[pos + 1]) << 8 | p[pos + 2];
        pos += len;
        ++count;
    }
    return count;
}

size_t handled = 0;
void countPacket(void*, CClientSock&, CPacketReader&) { ++handled; }

void BM_NetFramingVersusScan(benchmark::State& state) {
    std::vector<uint8_t> buf = framingBuffer();
    for (uint8_t id : netbench::MixIds()) PacketManager::RegisterHandler(id, countPacket);
    CClientSock socket;
    ConnectionList::mainSocket = &socket;
    double frameBest = 1e9, scanBest = 1e9;
    size_t packets = 0;
    for (auto _ : state) {
        // Alternate the two and keep the best of each, so that both see the same machine.
        // The copy into the receive buffer stands for the socket's receive and is not timed.
        socket.ReceiveBytes(buf.data(), buf.size());
        Clock::time_point t0 = Clock::now();
        packets = scanPackets(buf.data(), buf.size());
        benchmark::DoNotOptimize(packets);
        Clock::time_point t1 = Clock::now();
        socket.ProcessReceived();
        Clock::time_point t2 = Clock::now();
        scanBest = std::min(scanBest, seconds(t0, t1));
        frameBest = std::min(frameBest, seconds(t1, t2));
    }
    ConnectionList::mainSocket = nullptr;
    PacketManager::UnregisterAll();
    state.counters["packets"] = double(packets);
    state.counters["mean_bytes"] = double(buf.size()) / double(packets);
    std::printf("ratio: net_framing_vs_scan %.3f\n", frameBest / scanBest);
}
BENCHMARK(BM_NetFramingVersusScan)->Iterations(3000);

// Appends the compressed form of one packet (the server's side of the stream).
void compressPacket(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
    uint64_t acc = 0;
    int bits = 0;
    auto put = [&](const StreamCodec::Code& c) {
        acc = acc << c.length | c.value;
        bits += c.length;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    };
    for (size_t i = 0; i < n; ++i) put(StreamCodec::kServerCode[p[i]]);
    put(StreamCodec::kServerCode[StreamCodec::kEndOfPacket]);
    if (bits > 0) out.push_back(uint8_t(acc << (8 - bits)));
}

struct Traffic {
    std::vector<uint8_t> plain, compressed, deflated;
};

const Traffic& traffic() {
    static Traffic t = [] {
        Traffic t;
        std::mt19937 rng(2);
        std::vector<uint8_t> packet;
        while (t.plain.size() < (4u << 20)) {
            packet.clear();
            netbench::AppendPacket(rng, packet);
            t.plain.insert(t.plain.end(), packet.begin(), packet.end());
            compressPacket(packet.data(), packet.size(), t.compressed);
        }
        uLongf n = compressBound(uLong(t.plain.size()));
        t.deflated.resize(n);
        compress2(t.deflated.data(), &n, t.plain.data(), uLong(t.plain.size()), 6);
        t.deflated.resize(n);
        return t;
    }();
    return t;
}

constexpr size_t kPiece = 65536;

// The stream as the socket sees it: 64 KB pieces cut anywhere in the codes, decoded into the
// 64 KB decoded buffer that framing empties.
size_t decodeInPieces(const std::vector<uint8_t>& stream, uint8_t* raw, uint8_t* decoded) {
    size_t rawLength = 0, total = 0;
    unsigned bit = 0;
    for (size_t pos = 0; pos < stream.size();) {
        size_t n = std::min(kPiece - rawLength, stream.size() - pos);
        std::memcpy(raw + rawLength, stream.data() + pos, n);
        rawLength += n;
        pos += n;
        for (;;) {
            StreamCodec::DecodeResult r = StreamCodec::Decode(raw, rawLength, &bit, decoded, CClientSock::kBufferSize);
            total += r.produced;
            std::memmove(raw, raw + r.consumed, rawLength - r.consumed);
            rawLength -= r.consumed;
            if (r.produced < CClientSock::kBufferSize) break;  // the output did not fill: input used up
        }
    }
    return total;
}

size_t inflateInPieces(const std::vector<uint8_t>& deflated, uint8_t* out, size_t outSize) {
    z_stream z{};
    inflateInit(&z);
    z.next_out = out;
    z.avail_out = uInt(outSize);
    for (size_t pos = 0; pos < deflated.size();) {
        size_t n = std::min(kPiece, deflated.size() - pos);
        z.next_in = const_cast<uint8_t*>(deflated.data() + pos);
        z.avail_in = uInt(n);
        pos += n;
        while (z.avail_in > 0) {
            int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK) break;
        }
    }
    size_t total = z.total_out;
    inflateEnd(&z);
    return total;
}

void BM_NetDecodeVersusInflate(benchmark::State& state) {
    const Traffic& t = traffic();
    std::vector<uint8_t> raw(CClientSock::kBufferSize), decoded(CClientSock::kBufferSize), inflated(t.plain.size());
    double decodeBest = 1e9, inflateBest = 1e9;
    size_t decodedBytes = 0, inflatedBytes = 0;
    // Processor time rather than wall time: each run takes milliseconds, long enough for
    // the clock's resolution, and a busy machine then stretches neither side.
    for (auto _ : state) {
        std::clock_t t0 = std::clock();
        decodedBytes = decodeInPieces(t.compressed, raw.data(), decoded.data());
        std::clock_t t1 = std::clock();
        inflatedBytes = inflateInPieces(t.deflated, inflated.data(), inflated.size());
        std::clock_t t2 = std::clock();
        decodeBest = std::min(decodeBest, double(t1 - t0) / CLOCKS_PER_SEC);
        inflateBest = std::min(inflateBest, double(t2 - t1) / CLOCKS_PER_SEC);
    }
    if (decodedBytes != t.plain.size() || inflatedBytes != t.plain.size()) state.SkipWithError("decoded size differs");
    state.counters["plain_MB"] = double(t.plain.size()) / 1e6;
    state.counters["code_bits_per_byte"] = 8.0 * double(t.compressed.size()) / double(t.plain.size());
    state.counters["decode_MBps"] = double(t.plain.size()) / decodeBest / 1e6;
    state.counters["inflate_MBps"] = double(t.plain.size()) / inflateBest / 1e6;
    std::printf("ratio: net_decode_vs_inflate %.3f\n", decodeBest / inflateBest);
}
BENCHMARK(BM_NetDecodeVersusInflate)->Iterations(30);

}  // namespace
