// A scratch install for the core tests: a temporary folder with "hd" and "cd" trees, the
// platform services replaced by in-memory ones, and the file manager started on them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/SecretStore.h"
#include "core/ZNReport.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace zntest {

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CoreEnv : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-core-XXXXXX";
        root = mkdtemp(pattern);
        hd = root + "/hd/";
        cd = root + "/cd/";
        std::filesystem::create_directories(hd);
        std::filesystem::create_directories(cd + "client");
        settings.values["ExePath"] = hd + "zn";
        settings.values["InstCDPath"] = cd;
        scope.emplace(platform::Services{&platform::GetClock(), &dialogs, &settings, &locks});
        ZNReport::resetForTest();
        ZNReport::setLogFolder(root);
        ZNReport::start();
        FileManager::startup();
        dialogs.trace.clear();
    }
    void TearDown() override {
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
        for (auto& line : dialogs.trace) n += line.find(text) != std::string::npos;
        return n;
    }

    std::string root, hd, cd;
    platform::MemorySettings settings;
    platform::CapturedDialogs dialogs;
    platform::MemoryInstanceLocks locks;
    std::optional<platform::ScopedServices> scope;
};

// The core environment with every setting at its default, no shard or character chosen,
// the password key kept in the scratch folder and the first-read rule already spent.
class ConfigEnv : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        Config::ResetToDefaults();
        Config::firstReadRuleDone = true;
        CApp::shardName.clear();
        CApp::speechHue = CApp::emoteHue = 995;
        SecretStore::SetKeyFolder(root + "/keys");
        std::filesystem::create_directories(root + "/keys");
    }
    void TearDown() override {
        Config::ResetToDefaults();
        CApp::shardName.clear();
        SecretStore::SetKeyFolder("");
        CoreEnv::TearDown();
    }
    // Chooses a shard and character so that the per-character files are in use.
    void chooseCharacter(const std::string& account, const std::string& shard, const std::string& name) {
        Config::AcctID = account;
        CApp::shardName = shard;
        CApp::name = name;
    }
    std::string mainFile() const { return hd + "zn.cfg"; }
};

}  // namespace zntest
