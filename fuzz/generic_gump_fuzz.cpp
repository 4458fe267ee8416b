// Server dialogs built from arbitrary layouts and texts: each input is read as a run of
// commands (a byte picks the word, the next bytes its arguments from a table of small, huge
// and negative numbers; now and then raw bytes go in as they are), then a run of actions
// (presses and releases, characters, page turns, replies). Parsing, rebuilding and the reply
// must stay inside their limits: an image of at most 2048 x 2048, a reply the writer can
// finish, no read or write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "net/PacketWriter.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/UnicodeFont.h"
#include "ui/GenericGump.h"
#include "ui/GumpManager.h"

namespace {

const char* const kWords[] = {"page",     "group",       "gumppic",   "tilepic", "resizepic", "text",
                              "croppedtext", "textentry", "radio",     "button",  "checkbox",  "htmlgump",
                              "xmfhtmlgump", "nodispose", "nomove",    "noclose", "PAGE",      "unknown"};
const char* const kNumbers[] = {"0", "1", "2", "7", "-5", "40", "300", "2100", "-70000", "2147483647", "x", "-"};

std::vector<uint8_t> BlockFont() {
    std::vector<uint8_t> out(65536 * 4, 0);
    for (char16_t code = u'!'; code <= u'~'; ++code) {
        const uint32_t at = uint32_t(out.size());
        for (int i = 0; i < 4; ++i) out[size_t(code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
        for (uint8_t b : {0, 0, 3, 5}) out.push_back(b);
        for (int r = 0; r < 5; ++r) out.push_back(0xE0);
    }
    return out;
}

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        CDHDCache::Options o;
        CDHDCache::setOptions(o);
        CDHDCache::InitInMemory(std::vector<std::vector<uint8_t>>(DataFile::Count), {});
        const std::vector<uint8_t> font = BlockFont();
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, font);
        CGumpManager::startup();
    }
    ~Setup() {
        CGumpManager::shutdown();
        CDHDCache::shutdown();
    }
};

GenericGump* Dialog() {
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsGenericGump()) return static_cast<GenericGump*>(g);
    return nullptr;
}

void Check(const GenericGump& g) {
    if (g.FrameWidth(0) > GenericGump::kMaxExtent || g.FrameHeight(0) > GenericGump::kMaxExtent) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

    // The layout: commands until a zero byte.
    std::string layout;
    while (at < size && data[at] != 0) {
        const uint8_t b = next();
        if (b >= 0xF0) {  // raw bytes: braces, text outside commands, cut commands
            for (int n = b & 7; n >= 0 && at < size; --n) layout += char(next());
            continue;
        }
        layout += '{';
        layout += kWords[b % std::size(kWords)];
        for (int n = b / std::size(kWords) % 8; n > 0; --n) {
            layout += ' ';
            layout += kNumbers[next() % std::size(kNumbers)];
        }
        layout += '}';
    }
    next();
    // The texts: a few of every kind of length.
    std::vector<std::u16string> texts = {u"", u"hello", std::u16string(300, u'w')};
    for (int n = next() % 4; n > 0; --n) texts.emplace_back(size_t(next()), char16_t(u'a' + next() % 26));

    new GenericGump(int(next()) - 128, int(next()) - 128, layout, texts, next(), next());
    // The actions.
    while (at < size) {
        GenericGump* g = Dialog();
        if (!g) break;
        Check(*g);
        const uint8_t op = next();
        const int x = next() * 2, y = next() * 2;
        switch (op % 8) {
            case 0: g->OnLButtonDown(x, y); break;
            case 1: g->OnLButtonUp(x, y); break;
            case 2: g->HandleCapturedMouseMove(x, y); break;
            case 3: g->HandleChar(x / 2 % 3 == 0 ? 8 : 'a' + x / 2 % 30); break;
            case 4:
                g->SetPage(x / 2 % 4);
                g->Rebuild();
                break;
            case 5: {
                CPacketWriter w;
                g->BuildReply(w, uint32_t(x));
                if (!w.Finish() || w.Length() > GenericGump::kMaxReply) std::abort();
                break;
            }
            case 6: (void)g->HitTest(x - 20, y - 20); break;
            default: g->FinishFocus(); break;
        }
    }
    if (GenericGump* g = Dialog()) Check(*g);
    CGumpManager::shutdown();
    CGumpManager::startup();
    return 0;
}
