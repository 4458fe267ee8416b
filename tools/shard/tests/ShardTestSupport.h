// A tiny client for the shard tests: raw request bytes from the request layouts, a
// decoder of the compressed game stream, and framing of the answers by their lengths.
#pragma once

#include "Accounts.h"
#include "Shard.h"
#include "ShardClock.h"
#include "ShardLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shardtest {

using Bytes = std::vector<uint8_t>;

// Request builder: big-endian fields, zero-padded texts.
class Req {
public:
    explicit Req(uint8_t id, bool variable = false) : variable_(variable) {
        b_.push_back(id);
        if (variable) b_.insert(b_.end(), 2, 0);
    }
    Req& U8(uint8_t v) { b_.push_back(v); return *this; }
    Req& U16(uint16_t v) { U8(static_cast<uint8_t>(v >> 8)); return U8(static_cast<uint8_t>(v)); }
    Req& U32(uint32_t v) { U16(static_cast<uint16_t>(v >> 16)); return U16(static_cast<uint16_t>(v)); }
    Req& Text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Req& Zeros(size_t n) { b_.insert(b_.end(), n, 0); return *this; }
    Bytes Done() {
        if (variable_) {
            b_[1] = static_cast<uint8_t>(b_.size() >> 8);
            b_[2] = static_cast<uint8_t>(b_.size());
        }
        return b_;
    }

private:
    Bytes b_;
    bool variable_;
};

Bytes AccountLogin(const std::string& name, const std::string& password, uint8_t key = 0);
Bytes SelectServer(uint16_t index);
Bytes GameLogin(uint32_t key, const std::string& name, const std::string& password);
Bytes PlayCharacter(const std::string& name, uint32_t slot);
Bytes DeleteCharacter(uint32_t slot);

struct CreateChoices {
    std::string name = "Arden Vale";
    bool female = false;
    uint8_t str = 30, dex = 25, intel = 25;
    uint8_t skills[3][2] = {{1, 30}, {2, 30}, {3, 30}};
    uint16_t skin = 1003, hair = 0x203B, hairHue = 1102, beard = 0, beardHue = 0, shirt = 301, pants = 401;
    uint8_t city = 0;
    uint32_t slot = 0;
};
Bytes CreateCharacter(const CreateChoices& c);

uint32_t Be32(const Bytes& b, size_t at);
uint16_t Be16(const Bytes& b, size_t at);
std::string TextAt(const Bytes& b, size_t at, size_t width);

// Expands the game stream bit by bit through a tree built from the code table.
class StreamDecoder {
public:
    StreamDecoder();
    // Decodes every whole code in raw, appending bytes to out; a code cut off at the end
    // stays in raw for the next call.
    void Decode(Bytes& raw, Bytes& out);

private:
    struct Node {
        int symbol = -1;
        int child[2] = {0, 0};
    };
    std::vector<Node> nodes_;
    size_t bit_ = 0;
};

class TestClient {
public:
    // pump runs the shard between reads (in-process) or just waits (child process).
    explicit TestClient(std::function<void()> pump) : pump_(std::move(pump)) {}
    ~TestClient();

    bool Connect(uint16_t port, const char* address = "127.0.0.1");
    void SendSeed(uint32_t seed);
    void Send(const Bytes& bytes);
    // From the game login on the answers are decoded before framing.
    void SetCompressed() { compressed_ = true; }

    // The next whole answer, or nothing when none came in time or the shard closed.
    std::optional<Bytes> Read(int timeoutMs = 3000);
    // Reads answers until one with this id arrives (others are kept in skipped).
    std::optional<Bytes> ReadUntil(uint8_t id, int timeoutMs = 3000);
    // Whether the shard closed the connection within the time (answers are drained).
    bool WaitClosed(int timeoutMs = 3000);
    bool Closed() const { return closed_; }
    std::vector<Bytes> skipped;

private:
    bool Fill();
    std::optional<Bytes> Frame();

    std::function<void()> pump_;
    int fd_ = -1;
    bool compressed_ = false, closed_ = false;
    Bytes raw_, decoded_;
    StreamDecoder decoder_;
};

// An in-process shard on free loopback ports with a manual clock and a captured log.
class ShardFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the shard (after the test adjusted settings or accounts).
    void StartShard();
    void Pump() { shard->PollOnce(2); }
    std::unique_ptr<TestClient> NewClient(uint16_t port);

    // Seed, account login and server list on a new login connection.
    std::unique_ptr<TestClient> LoginAccount(const std::string& name, const std::string& password);
    // The whole way to the character list: returns the game connection; key receives the relay key.
    std::unique_ptr<TestClient> ReachCharacterList(const std::string& name, const std::string& password,
                                                   uint32_t* key = nullptr, Bytes* list = nullptr);
    void AddCharacter(const std::string& account, int slot, const std::string& name);

    std::string dir;
    std::string logText;
    shard::ShardSettings settings;
    shard::AccountStore accounts;
    shard::ShardLog log;
    shard::ManualClock clock;
    std::unique_ptr<shard::Shard> shard;
};

}  // namespace shardtest
