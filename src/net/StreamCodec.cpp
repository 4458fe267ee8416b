// The prefix code of the compressed server stream, its table-driven decoder, and the
// editing-server keystream.
#include "net/StreamCodec.h"

#include <bit>
#include <cstring>

namespace StreamCodec {

const Code kServerCode[kSymbolCount] = {
    {2, 0}, {5, 31}, {6, 34}, {7, 52}, {7, 117}, {6, 40}, {6, 59}, {7, 50},
    {8, 224}, {8, 98}, {7, 86}, {8, 121}, {9, 413}, {8, 151}, {6, 42}, {7, 87},
    {8, 113}, {8, 91}, {9, 460}, {8, 167}, {7, 37}, {7, 79}, {8, 102}, {8, 125},
    {9, 401}, {9, 462}, {7, 63}, {9, 144}, {8, 89}, {8, 123}, {8, 145}, {8, 198},
    {6, 45}, {9, 390}, {8, 111}, {9, 147}, {10, 460}, {8, 90}, {10, 430}, {10, 448},
    {9, 328}, {9, 330}, {9, 130}, {10, 415}, {9, 369}, {9, 288}, {9, 231}, {10, 499},
    {9, 331}, {9, 256}, {9, 400}, {6, 19}, {9, 353}, {9, 293}, {9, 307}, {9, 405},
    {9, 371}, {9, 458}, {9, 134}, {9, 489}, {9, 219}, {9, 492}, {9, 139}, {9, 133},
    {5, 10}, {8, 150}, {8, 156}, {9, 451}, {9, 412}, {9, 143}, {9, 399}, {9, 145},
    {9, 135}, {9, 198}, {9, 375}, {9, 137}, {9, 214}, {9, 140}, {9, 494}, {9, 491},
    {9, 132}, {9, 356}, {9, 373}, {9, 461}, {8, 94}, {9, 136}, {9, 299}, {9, 370},
    {9, 266}, {9, 141}, {9, 314}, {9, 284}, {10, 481}, {10, 480}, {9, 391}, {10, 476},
    {10, 479}, {7, 116}, {9, 415}, {8, 141}, {8, 228}, {7, 121}, {9, 234}, {9, 225},
    {8, 64}, {7, 65}, {9, 267}, {9, 176}, {8, 106}, {8, 193}, {7, 113}, {7, 120},
    {8, 177}, {9, 332}, {7, 67}, {8, 118}, {7, 102}, {7, 77}, {9, 138}, {6, 47},
    {8, 201}, {9, 206}, {9, 329}, {9, 352}, {10, 442}, {10, 414}, {10, 927}, {9, 229},
    {9, 404}, {9, 388}, {9, 294}, {7, 48}, {8, 108}, {9, 289}, {9, 488}, {10, 449},
    {10, 285}, {10, 355}, {10, 901}, {10, 987}, {10, 381}, {10, 262}, {10, 919}, {10, 590},
    {7, 46}, {8, 152}, {10, 828}, {10, 814}, {10, 489}, {9, 191}, {10, 991}, {10, 477},
    {10, 813}, {10, 749}, {10, 779}, {10, 263}, {10, 744}, {10, 990}, {10, 293}, {10, 488},
    {9, 233}, {10, 461}, {10, 437}, {9, 357}, {10, 562}, {10, 737}, {11, 942}, {11, 966},
    {11, 994}, {10, 517}, {10, 666}, {10, 584}, {10, 717}, {10, 571}, {11, 965}, {10, 593},
    {10, 745}, {10, 594}, {9, 490}, {11, 928}, {11, 913}, {10, 572}, {11, 914}, {11, 981},
    {10, 563}, {10, 716}, {11, 912}, {10, 443}, {11, 929}, {11, 964}, {10, 529}, {10, 515},
    {9, 298}, {10, 561}, {11, 992}, {10, 667}, {11, 983}, {10, 514}, {11, 941}, {10, 531},
    {10, 595}, {10, 812}, {10, 573}, {10, 575}, {10, 815}, {10, 284}, {10, 900}, {10, 796},
    {10, 380}, {10, 778}, {10, 736}, {10, 630}, {10, 592}, {11, 995}, {10, 918}, {10, 399},
    {10, 516}, {10, 518}, {10, 560}, {10, 613}, {10, 530}, {10, 574}, {11, 940}, {11, 915},
    {11, 993}, {10, 478}, {11, 982}, {10, 797}, {11, 997}, {11, 996}, {10, 519}, {11, 967},
    {10, 631}, {11, 980}, {8, 192}, {10, 354}, {10, 986}, {10, 292}, {10, 436}, {10, 612},
    {10, 829}, {10, 465}, {10, 431}, {10, 926}, {10, 591}, {11, 883}, {10, 585}, {11, 882},
    {9, 359}, {10, 528}, {10, 570}, {10, 440}, {11, 943}, {10, 398}, {10, 748}, {7, 98},
    {4, 13},
};

namespace {

// Two look-up tables, built once from the code table:
// - the single table, indexed by the next 11 bits, gives one symbol and its code length;
//   it decodes every code, including one cut short by the end of the data;
// - the run table, indexed by the next 12 bits, gives up to three bytes whose codes lie
//   whole within those bits, optionally followed by the end-of-packet mark, so that the
//   common short codes decode several at a time. Entry: the bits used in bits 0-4 (so the
//   entry itself is the shift count), bit 5 set when an end-of-packet mark ends the run
//   (the caller then skips to the next byte), the byte count in bits 6-7, the bytes in
//   bits 8-31. Decoding is bound by the chain look-up, shift, next look-up; the layout
//   keeps that chain to a load and a shift.
constexpr int kSingleBits = kMaxCodeLength;
constexpr int kRunBits = 12;
constexpr uint32_t kRunEndOfPacket = 1u << 5;

struct Tables {
    uint16_t single[1 << kSingleBits];  // symbol | length << 9
    uint32_t run[1 << kRunBits];

    Tables() {
        for (int s = 0; s < kSymbolCount; ++s) {
            int len = kServerCode[s].length;
            int first = kServerCode[s].value << (kSingleBits - len);
            for (int i = 0; i < (1 << (kSingleBits - len)); ++i) single[first + i] = uint16_t(s | len << 9);
        }
        for (uint32_t i = 0; i < (1u << kRunBits); ++i) {
            uint32_t bytes = 0, count = 0, used = 0, end = 0;
            while (count < 3) {
                // The next code, looked up in the bits not yet used (zeros shifted in after).
                uint32_t rest = (i << used) & ((1u << kRunBits) - 1);
                uint16_t e = single[rest >> (kRunBits - kSingleBits)];
                uint32_t sym = e & 0x1FF, len = e >> 9;
                if (used + len > uint32_t(kRunBits)) break;
                used += len;
                if (sym == uint32_t(kEndOfPacket)) {
                    end = kRunEndOfPacket;
                    break;
                }
                bytes |= sym << (8 * count);
                ++count;
            }
            run[i] = used | end | count << 6 | bytes << 8;
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Stores the three run bytes (and one spare byte that the next store overwrites).
inline void storeRun(uint8_t* o, uint32_t e) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(o, &e, 4);
    } else {
        o[0] = uint8_t(e);
        o[1] = uint8_t(e >> 8);
        o[2] = uint8_t(e >> 16);
        o[3] = uint8_t(e >> 24);
    }
}

inline uint64_t loadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

}  // namespace

DecodeResult Decode(const uint8_t* in, size_t inLen, unsigned* bitPos, uint8_t* out, size_t outRoom) {
    const Tables& t = tables();
    size_t bp = *bitPos & 7;
    uint8_t* o = out;
    uint8_t* const oend = out + outRoom;

    // Fast path: while at least 8 input bytes and 16 output bytes are left, load 64 bits
    // once and take up to four run look-ups (at most 48 bits) from them. Each look-up stores
    // four bytes at once and advances by the count it decoded.
    if (inLen >= 8) {
        const size_t lastLoad = inLen - 8;
        while ((bp >> 3) <= lastLoad && oend - o >= 16) {
            uint64_t w = loadBigEndian64(in + (bp >> 3)) << (bp & 7);
            size_t used = 0;
            for (int k = 0; k < 4; ++k) {
                uint32_t e = t.run[w >> (64 - kRunBits)];
                storeRun(o, e >> 8);
                o += (e >> 6) & 3;
                used += e & 31;
                if (e & kRunEndOfPacket) {
                    // The rest of the byte after the end-of-packet mark is padding.
                    bp = (bp + used + 7) & ~size_t(7);
                    used = 0;
                    break;
                }
                w <<= (e & 63);  // bit 5 is clear here: the shift is the bits used
            }
            bp += used;
        }
    }

    // Careful path: one symbol at a time, never reading past the input, stopping at a code
    // that the end of the data cuts off (it stays for the next pass).
    const size_t totalBits = inLen * 8;
    while (o < oend && bp < totalBits) {
        size_t byte = bp >> 3;
        uint32_t w = 0;
        for (size_t i = 0; i < 3; ++i) w = w << 8 | (byte + i < inLen ? in[byte + i] : 0u);
        w = (w << (bp & 7)) & 0xFFFFFF;
        uint16_t e = t.single[w >> (24 - kSingleBits)];
        size_t len = e >> 9;
        if (len > totalBits - bp) break;
        int sym = e & 0x1FF;
        bp += len;
        if (sym == kEndOfPacket) bp = (bp + 7) & ~size_t(7);
        else *o++ = uint8_t(sym);
    }

    *bitPos = unsigned(bp & 7);
    return {bp >> 3, size_t(o - out)};
}

void ApplyKeystream(uint8_t* bytes, size_t n, uint32_t& k0, uint32_t& k1, const KeystreamConstants& m) {
    for (size_t i = 0; i < n; ++i) bytes[i] ^= KeystreamNext(k0, k1, m);
}

}  // namespace StreamCodec
