// The in-memory window.
#include "platform/MemoryWindow.h"

#include <algorithm>
#include <chrono>

namespace platform {

bool MemoryWindow::Create(const std::string& text, int clientWidth, int clientHeight, bool canResize) {
    // Creation always succeeds and posts no events.
    open = true;
    title = text;
    client = {clientWidth, clientHeight};
    resizable = canResize;
    return true;
}

void MemoryWindow::SetClientSize(int width, int height) {
    // While full screen the request is ignored entirely, with no Size event.
    if (fullScreen) return;
    // Only a real change posts Size, so setting the current size again queues nothing.
    bool changed = client.width != width || client.height != height;
    client = {width, height};
    if (changed) {
        // A real window reports its new size back, and so does this one.
        WindowEvent e = WindowEvent::Make(EventType::Size);
        e.width = width;
        e.height = height;
        Post(e);
    }
}

bool MemoryWindow::SetFullScreen(bool on) {
    // failFullScreen refuses only turning full screen on; leaving it still succeeds.
    if (failFullScreen && on) return false;
    // The windowed size is saved only on the switch into full screen, so a repeated
    // SetFullScreen(true) keeps the size to return to.
    if (on && !fullScreen) windowedClient = client;
    if (!on && fullScreen) client = windowedClient;
    fullScreen = on;
    return true;
}

WindowPoint MemoryWindow::GetCursorPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

void MemoryWindow::MoveMouse(int x, int y) {
    {
        // The lock is released before Post, which takes the same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(mutex_);
        cursor_ = {x, y};
    }
    WindowEvent e = WindowEvent::Make(EventType::MouseMove);
    e.x = x;
    e.y = y;
    Post(e);
}

bool MemoryWindow::PollEvent(WindowEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

bool MemoryWindow::WaitEvent(WindowEvent& event, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate rechecks the queue after spurious wakeups; on timeout with the queue still
    // empty the call returns false, and a timeout of 0 checks once without waiting.
    if (!wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); }))
        return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

void MemoryWindow::Post(const WindowEvent& event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(event);
    }
    // Notifying after unlocking lets the woken WaitEvent take the mutex at once.
    wake_.notify_all();
}

void MemoryWindow::DiscardPendingChars() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only Char events are removed; the remaining events keep their order.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [](const WindowEvent& e) { return e.type == EventType::Char; }),
                 queue_.end());
}

size_t MemoryWindow::PendingEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace platform
