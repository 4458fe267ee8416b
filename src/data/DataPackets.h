// The packets that change the data files or ask about them: tile-data, art, multi and skill
// updates from the editing server, and the map-block check that the server switches on.
#pragma once

namespace DataPackets {

// Registers the handlers with the packet dispatcher and sends the map-block reports on the
// main connection.
void Register();

}  // namespace DataPackets
