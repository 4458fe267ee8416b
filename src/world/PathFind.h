// Path search for the player: an A* search over map cells and standing heights that uses
// the walking code's own standing-height test, the path walk that turns a found path into
// ordinary walk requests, and the three requesters (the game area's right double click,
// following a mobile, the server's path-find packet 0x38). Main thread only.
#pragma once
#include <cstdint>
#include <vector>

class CMobile;
class CClientSock;
class CPacketReader;

// One visited cell at one height: the same cell at two heights gives two nodes.
struct PathNode {
    float total;     // steps + estimate
    float estimate;  // straight-line distance to the goal, heights counted like cells
    float steps;     // steps from the start along the best route known (a whole number)
    int32_t x, y, z;
    int32_t facing;  // direction faced when the walker stands here (-1: none matched)
    PathNode* parent;
    PathNode* next;          // successor on the chosen path (set by BeginPathWalk)
    PathNode* children[8];   // successors recorded while expanding, in order of generation
    PathNode* link;          // chain of the closed list
    bool open;               // on the open list (else on the closed one)
};

namespace PathManager {

// The largest number of expansions any search may make, whatever its limit.
inline constexpr int kMaxExpansions = 5000;
// The limits of the requesters.
inline constexpr int kRequestLimit = 500, kFollowLimit = 100;
// How far the height of a node may lie from the goal's.
inline constexpr int kGoalHeightRange = 8;
// The path walker waits while this many steps await the server.
inline constexpr int kStepsAwaited = 3;
// The path-find packet acts on every 19th: a counter from 20, acting when it comes to 1.
inline constexpr int kPathFindCounter = 20;

void startup();
void shutdown();
void RegisterPackets();

// Searches from (sx, sy, sz) for a node within `near` cells of (gx, gy) on both axes and
// within 8 of gz; `limit` expansions at most (never more than 5000). The node that met the
// goal, or null. The nodes of an earlier search that no walk uses are released first.
PathNode* FindPath(int sx, int sy, int sz, int gx, int gy, int gz, int limit, int near);
// Frees every node of the open and the closed list.
void ReleasePath();
// Expansions made by the last search.
int Expansions();
// The node on the open or closed list at (x, y, z), or null.
const PathNode* FindNode(int x, int y, int z);
// The nodes of the open list in the list's order.
std::vector<const PathNode*> OpenList();

// Turns a found node into a path walk: the chain from the start to it is kept for the walk
// (the search's nodes are released) and the start faces the player's walking direction.
void BeginPathWalk(PathNode* found);
// Once per frame: while a walk is active and fewer than 3 steps await the server, the next
// turn or step of the path is requested.
void WalkStep();
// Ends any path walk (a placement or rejection by the server, following stopped).
void EndPathWalk();
bool PathWalkActive();
// The walk's nodes (start first), their count and the index of the current one.
struct WalkNode {
    int32_t x, y, z;
    int32_t facing;
};
const WalkNode* WalkNodes(int* count, int* current);

// The requesters. Right double click in the game area: the goal (x, y, z) of the picked
// object; refused while a walk is active or a step awaits the server. False when no path
// is walked.
bool RequestFromGameArea(int gx, int gy, int gz);
// The followed mobile moved more than 3 cells from the view centre.
void RequestFollow(const CMobile& followed);
// Packet 0x38 path-find; z is a signed 16-bit value.
void HandlePathFind(int x, int y, int z);
void OnPathFindPacket(void* context, CClientSock& from, CPacketReader& packet);

}  // namespace PathManager
