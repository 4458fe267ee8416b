// The shard tests' client, decoder and fixture.
#include "ShardTestSupport.h"

#include "Compressor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace shardtest {

namespace {

// Marks an answer whose full length is the big-endian 16-bit value at bytes 1 and 2.
constexpr int kVar = -1;
// Lengths of the packets a shard sends, from the packet-length table.
const std::map<uint8_t, int> kAnswerLengths = {
    {0x11, kVar}, {0x1A, kVar}, {0x1B, 37}, {0x1D, 5}, {0x2E, 15}, {0x3A, kVar}, {0x3C, kVar}, {0x4F, 2}, {0x65, 4},
    {0x53, 2},    {0x55, 1},    {0x5B, 4},  {0x73, 2}, {0x77, 17}, {0x78, kVar}, {0x82, 2},    {0x85, 2},
    {0x86, kVar}, {0x8C, 11},   {0xA1, 9},  {0xA2, 9}, {0xA3, 9},  {0xA6, kVar}, {0xA8, kVar}, {0xA9, kVar},
    {0xB9, 3},    {0xBC, 3},    {0xBE, kVar}, {0xBF, kVar}, {0x20, 19}, {0x21, 8}, {0x22, 3}, {0x97, 2},
    {0x6C, 19},   {0x27, 2},    {0x25, 20}, {0x24, 7}, {0x88, 66}, {0x1C, kVar}, {0xB7, kVar},
    {0xAE, kVar}, {0x9A, kVar}, {0xC2, kVar}, {0xB8, kVar}, {0x29, 1},    {0x6F, kVar}, {0x4E, 6}, {0x38, 7}, {0x15, 9},
};

// Real time from the steady clock for the deadlines in Read and WaitClosed, separate from the
// shard's test clock that tests move by hand.
uint64_t RealMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// 1 + 30 + 30 + 1 = 62 bytes: the id, the name and the password in 30-byte fields, then the key.
Bytes AccountLogin(const std::string& name, const std::string& password, uint8_t key) {
    return Req(0x80).Text(name, 30).Text(password, 30).U8(key).Done();
}

Bytes SelectServer(uint16_t index) { return Req(0xA0).U16(index).Done(); }

// 1 + 4 + 30 + 30 = 65 bytes: the id, the key, the name and the password.
Bytes GameLogin(uint32_t key, const std::string& name, const std::string& password) {
    return Req(0x91).U32(key).Text(name, 30).Text(password, 30).Done();
}

// The password field is 30 zero bytes; the slot and the fixed 0x7F000001 follow.
Bytes PlayCharacter(const std::string& name, uint32_t slot) {
    return Req(0x5D).U32(0xEDEDEDED).Text(name, 30).Zeros(30).U32(slot).U32(0x7F000001).Done();
}

// The 30-byte field is all zeros, followed by the slot and 0x7F000001.
Bytes DeleteCharacter(uint32_t slot) { return Req(0x83).Zeros(30).U32(slot).U32(0x7F000001).Done(); }

// Skin, hair hue, beard hue, shirt and pants are sent one higher than the choices hold, and each
// skills entry goes out as two bytes.
Bytes CreateCharacter(const CreateChoices& c) {
    Req r(0x00);
    r.U32(0xEDEDEDED).U16(0xFFFF).U16(0xFFFF).U8(0).Text(c.name, 30).Zeros(30);
    r.U8(c.female ? 1 : 0).U8(c.str).U8(c.dex).U8(c.intel);
    for (const auto& s : c.skills) r.U8(s[0]).U8(s[1]);
    r.U16(static_cast<uint16_t>(c.skin + 1)).U16(c.hair).U16(static_cast<uint16_t>(c.hairHue + 1));
    r.U16(c.beard).U16(static_cast<uint16_t>(c.beardHue + 1));
    r.U8(1).U8(c.city).U32(c.slot).U32(0x7F000001);
    r.U16(static_cast<uint16_t>(c.shirt + 1)).U16(static_cast<uint16_t>(c.pants + 1));
    return r.Done();
}

// b.at throws std::out_of_range past the end, so a short packet ends the test with an error
// instead of reading outside the buffer.
uint32_t Be32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b.at(at)) << 24 | static_cast<uint32_t>(b.at(at + 1)) << 16 |
           static_cast<uint32_t>(b.at(at + 2)) << 8 | b.at(at + 3);
}

uint16_t Be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1)); }

// Stops at the first zero byte, after width bytes, or at the packet's end, whichever comes first;
// for example, TextAt(list, 8, 32) stops at the zero after Test Shard.
std::string TextAt(const Bytes& b, size_t at, size_t width) {
    std::string s;
    for (size_t i = at; i < at + width && i < b.size() && b[i]; ++i) s += static_cast<char>(b[i]);
    return s;
}

// Builds a binary tree from the code of every symbol up to end-of-packet, taking each code's bits
// from the most significant down. Node 0 is the root, and because the root is never anyone's
// child, a child index of 0 means none yet.
StreamDecoder::StreamDecoder() : nodes_(1) {
    for (int symbol = 0; symbol <= shard::kEndOfPacketSymbol; ++symbol) {
        const shard::PrefixCode& code = shard::kStreamCode[symbol];
        int node = 0;
        for (int i = code.bits - 1; i >= 0; --i) {
            int bit = code.value >> i & 1;
            if (nodes_[node].child[bit] == 0) {
                nodes_[node].child[bit] = static_cast<int>(nodes_.size());
                nodes_.emplace_back();
            }
            node = nodes_[node].child[bit];
        }
        // Only the node at the end of a code gets a symbol; Decode treats a negative symbol as a
        // code that is not yet whole.
        nodes_[node].symbol = symbol;
    }
}

// Decodes every whole code in raw from bit offset bit_. It keeps the bits of an unfinished code
// for the next call and erases only the bytes before them.
void StreamDecoder::Decode(Bytes& raw, Bytes& out) {
    size_t total = raw.size() * 8;
    size_t start = bit_;  // first bit of the code being read
    int node = 0;
    for (size_t bit = bit_; bit < total; ++bit) {
        // An unfinished code restarts from the root on the next call, which is why start, not the
        // last bit read, is kept.
        node = nodes_[node].child[raw[bit / 8] >> (7 - bit % 8) & 1];
        int symbol = nodes_[node].symbol;
        if (symbol < 0) continue;
        if (symbol == shard::kEndOfPacketSymbol) {
            // For example, an end-of-packet code ending at bit 13 sets bit to 15, so reading
            // resumes at 16, the first bit of the next byte.
            bit = (bit / 8 + 1) * 8 - 1;  // the rest of the byte is padding
        } else {
            out.push_back(static_cast<uint8_t>(symbol));
        }
        start = bit + 1;
        node = 0;
    }
    // For example, start 19 erases 2 bytes and leaves bit_ at 3, the offset within the new first
    // byte.
    size_t whole = start / 8;
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(whole, raw.size())));
    bit_ = start - whole * 8;
}

TestClient::~TestClient() {
    if (fd_ >= 0) close(fd_);
}

// Connects in blocking mode, then switches to non-blocking so that Fill returns at once when
// nothing is waiting.
bool TestClient::Connect(uint16_t port, const char* address) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address, &sa.sin_addr);
    // The listener's backlog takes the connection before the shard accepts it.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

// Four bytes, most significant first.
void TestClient::SendSeed(uint32_t seed) {
    Send({static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 8),
          static_cast<uint8_t>(seed)});
}

// Loops until every byte is sent. A send that takes nothing pumps the shard so it can drain the
// socket, and MSG_NOSIGNAL avoids SIGPIPE on a closed peer. Any error other than EAGAIN gives up
// with the rest unsent.
void TestClient::Send(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            pump_();
            if (n < 0 && errno != EAGAIN) return;
            continue;
        }
        done += static_cast<size_t>(n);
    }
}

// Takes all bytes waiting on the socket: a zero-byte read or an error other than EAGAIN marks the
// client closed, while EAGAIN just ends the round. Decoded bytes then go to decoded_, and
// compressed leftovers stay in raw_ for the next call.
bool TestClient::Fill() {
    uint8_t buffer[4096];
    while (true) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            raw_.insert(raw_.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
        break;
    }
    if (compressed_) {
        decoder_.Decode(raw_, decoded_);
    } else {
        decoded_.insert(decoded_.end(), raw_.begin(), raw_.end());
        raw_.clear();
    }
    return !closed_;
}

// Cuts one answer off decoded_ using its id's length from kAnswerLengths. An unknown id fails the
// test and drops all buffered bytes, since no packet boundary can be found after it.
std::optional<Bytes> TestClient::Frame() {
    if (decoded_.empty()) return std::nullopt;
    auto it = kAnswerLengths.find(decoded_[0]);
    if (it == kAnswerLengths.end()) {
        ADD_FAILURE() << "unexpected answer id " << int(decoded_[0]);
        decoded_.clear();
        return std::nullopt;
    }
    size_t length = static_cast<size_t>(it->second);
    if (it->second == kVar) {
        // A variable-length answer needs its 3-byte head before its length is known.
        if (decoded_.size() < 3) return std::nullopt;
        length = Be16(decoded_, 1);
    }
    if (decoded_.size() < length) return std::nullopt;
    Bytes packet(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(length));
    decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(length));
    return packet;
}

// Frame is tried before the closed check, so answers buffered before a close are still returned.
std::optional<Bytes> TestClient::Read(int timeoutMs) {
    uint64_t end = RealMs() + static_cast<uint64_t>(timeoutMs);
    while (true) {
        if (auto p = Frame()) return p;
        if (closed_ || RealMs() >= end) return std::nullopt;
        pump_();
        Fill();
    }
}

// Answers before the wanted id are appended to skipped, which nothing here clears, and each Read
// gets the whole timeout again.
std::optional<Bytes> TestClient::ReadUntil(uint8_t id, int timeoutMs) {
    while (auto p = Read(timeoutMs)) {
        if ((*p)[0] == id) return p;
        skipped.push_back(*p);
    }
    return std::nullopt;
}

// Pumps and reads until the peer closes or time runs out, throwing away any answers that arrive
// meanwhile.
bool TestClient::WaitClosed(int timeoutMs) {
    uint64_t end = RealMs() + static_cast<uint64_t>(timeoutMs);
    while (!closed_ && RealMs() < end) {
        pump_();
        Fill();
        while (Frame()) {
        }
    }
    return closed_;
}

// Each test gets its own folder, three accounts and port 0 for both servers; mallory is marked
// blocked, so logins to it get reason 2.
void ShardFixture::SetUp() {
    char pattern[] = "/tmp/zn-shard-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    log.CaptureTo(&logText);
    accounts.SetPath(dir + "/accounts.cfg");
    std::string error;
    // Few iterations keep the tests fast; the hash form is the same.
    ASSERT_TRUE(accounts.SetAccount("alice", "wonderland", 1000, error)) << error;
    ASSERT_TRUE(accounts.SetAccount("bob", "builder", 1000, error)) << error;
    ASSERT_TRUE(accounts.SetAccount("mallory", "blocked1", 1000, error)) << error;
    accounts.Find("mallory")->blocked = true;
    settings.loginPort = 0;
    settings.gamePort = 0;
}

// The shard is destroyed before its folder is removed, and on failure the captured log is printed.
void ShardFixture::TearDown() {
    shard.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (HasFailure()) std::fprintf(stderr, "shard log:\n%s", logText.c_str());
}

// The shard is built from settings at this call, so tests change settings before calling it.
void ShardFixture::StartShard() {
    shard = std::make_unique<shard::Shard>(settings, accounts, log, clock);
    std::string error;
    ASSERT_TRUE(shard->Start(error)) << error;
}

// The client's pump runs the shard on this thread whenever the client waits. EXPECT is used rather
// than ASSERT because gtest's ASSERT needs a function returning void.
std::unique_ptr<TestClient> ShardFixture::NewClient(uint16_t port) {
    auto c = std::make_unique<TestClient>([this] { Pump(); });
    EXPECT_TRUE(c->Connect(port));
    return c;
}

// Sends the seed 0x7F000001 and the login with key 7 but reads nothing; callers read the answer
// themselves.
std::unique_ptr<TestClient> ShardFixture::LoginAccount(const std::string& name, const std::string& password) {
    auto c = NewClient(shard->LoginPort());
    c->SendSeed(0x7F000001);
    c->Send(AccountLogin(name, password, 7));
    return c;
}

// Runs the login, server choice 1, the relay and the game login, and returns nullptr only when no
// relay came. The login client is destroyed on return, which closes that connection.
std::unique_ptr<TestClient> ShardFixture::ReachCharacterList(const std::string& name, const std::string& password,
                                                             uint32_t* keyOut, Bytes* listOut) {
    auto login = LoginAccount(name, password);
    auto list = login->Read();
    EXPECT_TRUE(list && (*list)[0] == 0xA8);
    login->Send(SelectServer(1));
    auto relay = login->Read();
    EXPECT_TRUE(relay && (*relay)[0] == 0x8C);
    if (!relay) return nullptr;
    uint32_t key = Be32(*relay, 7);
    if (keyOut) *keyOut = key;
    auto game = NewClient(Be16(*relay, 5));
    game->SendSeed(key);
    game->Send(GameLogin(key, name, password));
    game->SetCompressed();
    auto chars = game->ReadUntil(0xA9);
    EXPECT_TRUE(chars.has_value());
    if (chars && listOut) *listOut = *chars;
    return game;
}

// Writes straight into accounts, so it must come before StartShard; 128, 132 and 0x203B are the
// values HappyPathFromSeedToLoginComplete later checks.
void ShardFixture::AddCharacter(const std::string& account, int slot, const std::string& name) {
    shard::Character c;
    c.name = name;
    c.serial = accounts.NextCharacterSerial();
    c.x = 128;
    c.y = 132;
    c.hairStyle = 0x203B;
    accounts.Find(account)->slots[slot] = c;
}

}  // namespace shardtest
