/*
 * Keeps one process-wide table, built on first use, from 0xBF sub-command number to handler;
 * Register adds entries, Dispatch looks one up and calls it.
 */
#include "ui/GeneralInfoUi.h"

#include <map>

namespace UiGeneralInfo {
namespace {
std::map<uint16_t, Handler>& Handlers() {
    static std::map<uint16_t, Handler> handlers;
    return handlers;
}
}  // namespace

// A null handler is refused, and emplace leaves an existing entry in place.
bool Register(uint16_t sub, Handler handler) { return handler && Handlers().emplace(sub, handler).second; }

bool Dispatch(CClientSock& from, uint16_t sub, CPacketReader& packet) {
    auto it = Handlers().find(sub);
    if (it == Handlers().end()) return false;
    it->second(from, packet);
    return true;
}

void Clear() { Handlers().clear(); }

}  // namespace UiGeneralInfo
