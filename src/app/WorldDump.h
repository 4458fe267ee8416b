// A plain-text snapshot of the world objects the client holds, for tests and shard
// operators: header lines (the player's status, light, season, the main loop's tick count,
// the object count, the weather, the gump with the keyboard focus and the modal gump, then one line per
// open top-level gump from the bottom of the z-order to the top), then one line per server
// object sorted by serial. Land and statics are not part of it.
#pragma once
#include <cstdint>
#include <string>

class CGump;

namespace WorldDump {

// The snapshot text; `objects` receives the number of object lines.
std::string Format(int* objects = nullptr, uint64_t ticks = 0);
// The gump lines of the snapshot: "focus=", "modal=" and one "gump=" line per top-level gump
// with its class, type name, screen rectangle, object serial, minimized, focus and modal
// flags and the texts it shows (its own and its visible children's, '|' between them).
std::string FormatGumps();
// The "journal=" line: the last `lines` journal entries, oldest first, '|' between them.
std::string FormatJournal(size_t lines = 10);
// A gump's class without namespaces ("CAcctLoginGump").
std::string GumpClassName(const CGump& gump);
// Replaces the file at `path` with the snapshot (a temporary beside it renamed over it, so
// a reader never sees half a file). The number of object lines, or -1 when it cannot be
// written.
int Write(const std::string& path, uint64_t ticks = 0);

}  // namespace WorldDump
