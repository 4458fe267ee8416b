// The small world a character finds on entering: read from a scenario text (the format is
// in README.md), the same for every character; each connection in the world plays its own
// copy of it from its entry on, tick by tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shard {

// Items the player owns get serials under the character's: numbers 7-15 of it (1-6 are the
// starting clothes).
constexpr uint32_t kFirstOwnedNumber = 7, kLastOwnedNumber = 15;
uint32_t OwnedItemSerial(uint32_t character, uint32_t number);

// Worn by the player (0x2E after the starting clothes).
struct ScenarioWorn {
    uint32_t number;
    uint16_t graphic;
    uint8_t layer;
    uint16_t hue;
};

// In the player's backpack (container 0) or in another carried container (its number).
struct ScenarioCarried {
    uint32_t number;
    uint16_t graphic;
    int x, y;
    uint16_t amount;
    uint16_t hue;
    uint32_t container;
};

struct ScenarioGroundItem {
    uint32_t serial;
    uint16_t graphic;
    int x, y, z;
    uint16_t amount;
    uint16_t hue;
};

struct ScenarioEquipment {
    uint32_t serial;
    uint16_t graphic;
    uint8_t layer;
    uint16_t hue;
};

struct ScenarioMobile {
    uint32_t serial;
    uint16_t body;
    int x, y, z;
    std::string name;
    uint16_t hue = 0;
    uint8_t notoriety = 1;
    bool renamable = false;  // its status (0x11) lets the player rename it
    uint8_t direction = 4;
    int walk = 0;         // side of the square it walks around, 0: stands
    int arriveTick = 0;   // 0: there at the entry
    int leaveTick = 0;    // 0: stays
    std::vector<ScenarioEquipment> equipment;
};

// Something sent at a given tick (0: with the entry).
struct ScenarioEvent {
    enum Kind { Light, Season } kind;
    int tick;
    uint8_t value;
};

// A cell the player cannot enter.
struct ScenarioCell {
    int x, y;
};

// The height a player stands at in a cell, where it is not the ground's.
struct ScenarioHeight {
    int x, y, z;
};

// Something sent a number of milliseconds after the entry: a forced step (0x97) or a
// target request (0x6C).
struct ScenarioTimed {
    enum Kind { Force, Target, Trade } kind;
    int atMs;
    uint8_t direction;   // Force
    uint8_t targetType;  // Target: 0 object, 1 location
    uint32_t cursor;     // Target: the id the response echoes
    uint8_t flags;       // Target: 0 neutral, 1 harmful, 2 beneficial
    uint32_t mobile;     // Trade: the scenario mobile that offers it
};

// Text sent a number of milliseconds after the entry: speech (0x1C, or 0xAE when Unicode)
// or a text prompt (0x9A, or 0xC2 when Unicode), or raw bytes as written in the file; or a
// server dialog (0xB0) and its close request (0xBF sub-command 4).
struct ScenarioMessage {
    enum Kind { Say, Prompt, Raw, Dialog, CloseDialog, Move, Teleport, Personal, Follow } kind;
    int atMs;
    bool unicode;
    uint32_t serial;     // the speaker, the prompt's serial, or the mobile followed (0: none)
    uint32_t promptId;   // Prompt
    uint8_t type;        // Say
    uint16_t hue, font;  // Say
    std::string text;    // Say
    std::vector<uint8_t> bytes;  // Raw
    uint32_t dialogId = 0;       // Dialog, CloseDialog
    int32_t x = 0, y = 0;        // Dialog; Move: where the object (serial) is shown again
    int32_t z = 0;               // Move, Teleport (x and y too)
    uint8_t level = 0;           // Personal: the player's own light level
    uint16_t graphic = 0;        // Move
    std::string layout;          // Dialog: the layout file's text
    std::vector<std::string> texts;  // Dialog: UTF-8
    uint32_t button = 0;         // CloseDialog
};

// Raw bytes sent back whenever the client sends a request with this id (after the shard's
// own answer, if any).
struct ScenarioReply {
    uint8_t id;
    std::vector<uint8_t> bytes;
};

struct Scenario {
    std::vector<ScenarioWorn> worn;
    std::vector<ScenarioCarried> carried;  // in file order: a container before its contents
    std::vector<ScenarioGroundItem> ground;
    std::vector<ScenarioMobile> mobiles;
    std::vector<ScenarioEvent> events;
    // How far below their maximum the player's hits, mana and stamina start; one point of
    // each comes back per tick.
    int woundHits = 0, woundMana = 0, woundStamina = 0;
    // Walking: cells that cannot be entered, walk requests (counted from 1 after the entry)
    // that are rejected or acknowledged with a wrong sequence, and how long every answer
    // to a walk request is held back.
    std::vector<ScenarioCell> blocked;
    std::vector<ScenarioHeight> heights;
    std::vector<int> rejectSteps, badAckSteps;
    int ackDelayMs = 0;
    // The direction the player faces on entering (0 north .. 7 north-west).
    uint8_t entryFacing = 0;
    // The player enters as a ghost (body 402 or 403).
    bool ghost = false;
    // Carried containers (item numbers) whose open requests are logged and left unanswered.
    std::vector<uint32_t> sealedNumbers;
    std::vector<ScenarioTimed> timed;  // in the order of their time
    std::vector<ScenarioMessage> messages;  // in the order of their time
    std::vector<ScenarioReply> replies;     // in file order

    const ScenarioMobile* FindMobile(uint32_t serial) const;
    bool IsBlocked(int x, int y) const;
    // The standing height of a cell: its `height` line, else ground.
    int HeightAt(int x, int y, int ground) const;
};

// Parses a scenario text. On a bad line: false, and error names the line and the fault.
// A dialog's layout file is read from `folder` (the world file's; empty: the current one).
bool ParseScenario(std::string_view text, Scenario& out, std::string& error, const std::string& folder = "");
// Reads and parses a scenario file.
bool LoadScenario(const std::string& path, Scenario& out, std::string& error);
// The scenario built into the shard (the text of tools/shard/world.txt).
std::string_view DefaultScenarioText();

// Where a walking mobile stands after a number of steps, and the direction of its last
// step: it goes round the square (x, y)-(x + walk, y + walk) east, south, west, north.
struct WalkPoint {
    int x, y;
    uint8_t direction;
};
WalkPoint WalkPosition(const ScenarioMobile& m, int steps);

}  // namespace shard
