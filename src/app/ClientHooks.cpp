// The client's answers to the main loop.
#include "app/ClientHooks.h"

#include <cstdlib>

#include "app/WorldDump.h"
#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "lang/LanguageManager.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/login/AutoLoginWindows.h"
#include "net/login/LoginSession.h"
#include "net/login/RecordingLoginWindows.h"
#include "platform/FileSystem.h"
#include "platform/FramePresenter.h"
#include "platform/Screenshot.h"
#include "platform/Socket.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "world/ObjectManager.h"
#include "platform/Services.h"

ClientHooks::ClientHooks(platform::Window& window) : window_(window) {}

ClientHooks::~ClientHooks() { ReleaseNetwork(); }

void ClientHooks::DrawFrame() {
    // The world pass paints only the dirty rectangles: with none, no full redraw and no death
    // fade under way, the frame would come out as the one on the screen, so it is neither
    // painted nor presented again.
    if (DirtyList().empty() && !FullRedrawPending() && DeathFadeCounter() == 0) return;
    ::DrawFrame();
}

void ClientHooks::ResumeDisplay() { OnRenderTargetReset(); }

void ClientHooks::LayoutGameArea(int width, int height) {
    SetScreenSize(width, height);
    RecreateFrameBuffer();
}

void ClientHooks::ObjectMovement() { CObjectManager::UpdateMovement(); }

void ClientHooks::ExpireObjectLabels() { CObjectManager::ExpireObjectLabels(); }

void ClientHooks::Screenshot() {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!platform::GetFramePresenter().ReadOutput(argb, width, height)) {
        ZNReport::warning("ClientHooks::Screenshot: the shown picture cannot be read.\n");
        return;
    }
    std::string folder = ZNReport::logFolder();
    std::string stem = (folder.empty() ? std::string() : folder + "/") + "ZNShot";
    std::string path = platform::SaveNewPng(stem, argb, width, height);
    if (!path.empty())
        ZNReport::message("ClientHooks::Screenshot: saved '%s'.\n", path.c_str());
    else
        ZNReport::warning("ClientHooks::Screenshot: cannot write '%s<n>.png'.\n", stem.c_str());
}

void ClientHooks::DumpWorld(uint64_t ticks) {
    const char* path = std::getenv("ZN_WORLD_DUMP");
    if (!path || !*path) {
        ZNReport::warning("ClientHooks::DumpWorld: ZN_WORLD_DUMP names no file; no snapshot written.\n");
        return;
    }
    int objects = WorldDump::Write(path, ticks);
    if (objects < 0)
        ZNReport::warning("ClientHooks::DumpWorld: cannot write '%s'.\n", path);
    else
        ZNReport::message("ClientHooks::DumpWorld: wrote %d objects to '%s'.\n", objects, path);
}

void ClientHooks::CreateNetInfo() { netInfo_ = std::make_unique<CNetInfo>(); }

void ClientHooks::CreateMessengerSocket() {
    messenger_.reset();
    messenger_ = std::make_unique<CGMSSock>();
}

void ClientHooks::CreateMainSocket() {
    if (!ConnectionList::mainSocket) ConnectionList::mainSocket = ConnectionList::CreateSocket();
}

void ClientHooks::StartLogin() {
    if (std::getenv("ZN_AUTOLOGIN")) {
        auto windows = std::make_unique<AutoLoginWindows>();
        windows->setTitle = [this](const std::string& text) {
            window_.SetTitle(text.empty() ? std::string("Velmar Online") : "Velmar Online - " + text);
        };
        autoWindows_ = windows.get();
        windows_ = std::move(windows);
    } else {
        // The login-time gumps are not drawn yet: the sequence waits at the login window.
        windows_ = std::make_unique<RecordingLoginWindows>();
    }
    session_ = std::make_unique<CLoginSession>(*windows_);
    if (!clientVersion.empty()) session_->clientVersion = clientVersion;
    const std::string& language = LanguageManager::getUserLanguageCodeString();
    if (language.size() == 3) session_->languageCode = language;
    session_->placePlayer = CObjectManager::PlacePlayer;
    session_->resetWorld = [this] {
        CObjectManager::ClearWorld();
        MapManager::Reset();
        // The secondary socket starts again with the session.
        CreateMessengerSocket();
    };
    session_->OpenLoginWindow();
}

void ClientHooks::ReleaseNetwork() {
    session_.reset();
    autoWindows_ = nullptr;
    windows_.reset();
    ConnectionList::Reset();  // the main client socket and every other connection
    netInfo_.reset();
    messenger_.reset();
}

bool ClientHooks::SocketPass() {
    bool open = false;
    if (session_) {
        open = session_->SocketPass();
        if (autoWindows_) autoWindows_->Step(*session_);
    } else {
        ConnectionList::PollAll();
    }
    if (messenger_) messenger_->SelectPoll();
    return open;
}

void ClientHooks::WaitSources(std::vector<platform::WaitSource>& out) {
    auto add = [&out](const CSocket* socket, size_t sendLength) {
        if (socket && socket->Handle() != platform::kNoSocket) out.push_back({socket->Handle(), sendLength > 0});
    };
    for (const auto& record : ConnectionList::Records())
        if (record->socket) add(record->socket, record->socket->SendLength());
    if (CClientSock* main = ConnectionList::mainSocket; main && !ConnectionList::FindRecord(main))
        add(main, main->SendLength());
    if (messenger_) add(messenger_.get(), messenger_->SendLength());
}

bool ClientHooks::InWorld() { return session_ && session_->InWorld(); }

void ClientHooks::SendKeepAlive() { ClientRequests::KeepAlive(); }
