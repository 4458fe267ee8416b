// The small windows the server opens: text entry, book, sign, profile, hue picker and the
// quest arrow; registers the packets that open and fill them.
#pragma once
#include <cstdint>

#include "ui/GumpManager.h"

namespace ServerWindows {
void RegisterPackets();

// The open top-level window of class T that shows `serial`, or null.
template <class T>
T* Find(uint32_t serial) {
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (auto* w = dynamic_cast<T*>(g); w && w->serial == serial) return w;
    return nullptr;
}
}  // namespace ServerWindows
