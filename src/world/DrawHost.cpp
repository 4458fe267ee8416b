// The installed draw host and the null host used when none is.
#include "world/DrawHost.h"

#include "world/WorldHooks.h"

namespace {
DrawHost nullHost;
DrawHost* host = &nullHost;
WorldHooks nullHooks;
WorldHooks* hooks = &nullHooks;
}  // namespace

DrawHost& GetDrawHost() { return *host; }
void SetDrawHost(DrawHost* h) { host = h ? h : &nullHost; }

WorldHooks& GetWorldHooks() { return *hooks; }
void SetWorldHooks(WorldHooks* h) { hooks = h ? h : &nullHooks; }
