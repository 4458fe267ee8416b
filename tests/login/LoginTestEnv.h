// A scratch install for the login tests: a temporary folder as install folder, in-memory
// platform services, the file manager started on them, fresh settings, and a login session
// with recording windows over the connection list.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/SecretStore.h"
#include "core/ZNReport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketTable.h"
#include "net/PacketWriter.h"
#include "net/login/LoginSession.h"
#include "net/login/RecordingLoginWindows.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace zntest {

// Provides the LoginEnv fixture for the login tests, plus ReadText and WriteText for whole-file
// access. SetUp makes a temporary install and installs in-memory settings, captured dialogs and
// instance locks through ScopedServices. It then starts reporting, the file manager and packet
// handling, resets the connection list with a plain-sending main socket, and creates a
// CLoginSession over the recording windows. TearDown undoes this in roughly reverse order: session
// first, services before the folder is deleted. Helpers search the captured report lines and split
// a socket's send buffer into packets.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    // Truncates any existing file. The temporary stream flushes and closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class LoginEnv : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-login-XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern in place and returns that same buffer.
        root = mkdtemp(pattern);
        hd = root + "/hd/";
        std::filesystem::create_directories(hd);
        // ExePath points inside hd, so the settings file the tests read lands in the scratch
        // folder.
        settings.values["ExePath"] = hd + "zn";
        // The optional lets the services be installed only after settings are prepared, and
        // removed explicitly in TearDown.
        scope.emplace(platform::Services{&platform::GetClock(), &dialogs, &settings, &locks});
        ZNReport::resetForTest();
        ZNReport::setLogFolder(root);
        ZNReport::start();
        FileManager::startup();
        SecretStore::SetKeyFolder(root);
        Config::ResetToDefaults();
        CApp::name.clear();
        CApp::shardName.clear();
        CApp::playerSerial = 0;
        PacketManager::startup();
        ConnectionList::Reset();
        ConnectionList::mainSocket = ConnectionList::CreateSocket();
        // Plain sending lets Sent cut packets straight from the buffer by the length table.
        ConnectionList::mainSocket->plainSendFlag = 1;
        session = std::make_unique<CLoginSession>(windows);
        // Every page opening is recorded in opened, and reports success as browserWorks says, so a
        // test can simulate a failing browser.
        session->openWebPage = [this](const std::string& address) {
            opened.push_back(address);
            return browserWorks;
        };
        // Drops lines written during startup, so logged and countLogged see only what the test
        // itself causes.
        dialogs.trace.clear();
    }
    void TearDown() override {
        // The session goes first, before the connection list and services it uses are torn down.
        session.reset();
        ConnectionList::Reset();
        PacketManager::UnregisterAll();
        FileManager::shutdown();
        ZNReport::resetForTest();
        scope.reset();
        std::filesystem::remove_all(root);
    }

    // Whether any report line contains the text.
    bool logged(const std::string& text) const {
        for (auto& line : dialogs.trace)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int countLogged(const std::string& text) const {
        int n = 0;
        // Each matching line adds 1 through the bool-to-int conversion.
        for (auto& line : dialogs.trace) n += line.find(text) != std::string::npos;
        return n;
    }

    // Hands a server packet to a connection as if it had been received (the main client
    // socket by default).
    void Receive(const std::vector<uint8_t>& bytes, CClientSock* s = nullptr) {
        if (!s) s = ConnectionList::mainSocket;
        s->ReceiveBytes(bytes.data(), bytes.size());
        s->ProcessReceived();
    }
    void Receive(CPacketWriter& w, CClientSock* s = nullptr) {
        // A failing ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(w.Finish());
        Receive(std::vector<uint8_t>(w.Data(), w.Data() + w.Length()), s);
    }

    // The packets waiting in a connection's send buffer, cut by the length table.
    static std::vector<std::vector<uint8_t>> Sent(const CClientSock* s) {
        std::vector<std::vector<uint8_t>> out;
        const uint8_t* b = s->SendBuffer();
        size_t pos = 0, n = s->SendLength();
        while (pos < n) {
            size_t len = PacketTable::kLength[b[pos]];
            // kVariable means the size is the big-endian word at offsets 1 and 2.
            if (len == PacketTable::kVariable) len = size_t(b[pos + 1]) << 8 | b[pos + 2];
            // A zero size or a packet running past the buffer end stops the split, and the rest is
            // left out.
            if (len == 0 || pos + len > n) break;
            out.emplace_back(b + pos, b + pos + len);
            pos += len;
        }
        return out;
    }
    static std::vector<uint8_t> SentIds(const CClientSock* s) {
        std::vector<uint8_t> ids;
        for (auto& p : Sent(s)) ids.push_back(p[0]);
        return ids;
    }

    std::string root, hd;
    platform::MemorySettings settings;
    platform::CapturedDialogs dialogs;
    platform::MemoryInstanceLocks locks;
    std::optional<platform::ScopedServices> scope;
    RecordingLoginWindows windows;
    std::unique_ptr<CLoginSession> session;
    std::vector<std::string> opened;
    bool browserWorks = true;
};

}  // namespace zntest
