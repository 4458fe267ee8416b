// The client's answers to the main loop: what each tick step and each routed input does in
// the subsystems that exist.
#pragma once
#include <cstdint>
#include <vector>

#include "app/AppHooks.h"
#include "platform/Window.h"

// Until the display device draws the world, the frame is cleared and presented as it is.
class ClientHooks : public AppHooks {
public:
    explicit ClientHooks(platform::Window& window) : window_(window) {}
    void DrawFrame() override;
    void ResumeDisplay() override { width_ = height_ = 0; }

private:
    platform::Window& window_;
    std::vector<uint16_t> frame_;
    int width_ = 0, height_ = 0;
};
