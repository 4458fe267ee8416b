// The installed draw host and the null host used when none is.
#include "world/DrawHost.h"

#include "world/WorldHooks.h"

namespace {
DrawHost nullHost;
WorldHooks nullHooks;
WorldHooks* hooks = &nullHooks;
}  // namespace

DrawHost* drawhost::installed = &nullHost;

void SetDrawHost(DrawHost* h) { drawhost::installed = h ? h : &nullHost; }

WorldHooks& GetWorldHooks() { return *hooks; }
void SetWorldHooks(WorldHooks* h) { hooks = h ? h : &nullHooks; }
