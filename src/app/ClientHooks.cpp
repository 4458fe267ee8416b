// The client's answers to the main loop.
#include "app/ClientHooks.h"

#include <cstdlib>

#include "app/core/Config.h"
#include "app/core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "net/login/AutoLoginWindows.h"
#include "net/login/LoginSession.h"
#include "net/login/RecordingLoginWindows.h"
#include "platform/FramePresenter.h"
#include "platform/Services.h"

ClientHooks::ClientHooks(platform::Window& window) : window_(window) {}

ClientHooks::~ClientHooks() { ReleaseNetwork(); }

void ClientHooks::DrawFrame() {
    auto size = window_.GetClientSize();
    if (size.width <= 0 || size.height <= 0) return;
    auto& presenter = platform::GetFramePresenter();
    auto format = Config::use565 ? platform::PixelFormat::RGB565 : platform::PixelFormat::RGB555;
    if (size.width != width_ || size.height != height_ || !presenter.IsConfigured()) {
        width_ = size.width;
        height_ = size.height;
        frame_.assign(size_t(width_) * size_t(height_), 0);
        if (!presenter.Configure(width_, height_, format)) return;
    }
    platform::FrameView view{frame_.data(), width_, height_, width_, 0};
    presenter.Present(view, nullptr, 0);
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
    const std::string& language = LanguageManager::getUserLanguageCodeString();
    if (language.size() == 3) session_->languageCode = language;
    session_->resetWorld = [this] {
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

void ClientHooks::SocketWait(uint32_t ms) {
    if (session_) session_->SocketWait(ms);
}

bool ClientHooks::InWorld() { return session_ && session_->InWorld(); }

void ClientHooks::SendKeepAlive() { ClientRequests::KeepAlive(); }
