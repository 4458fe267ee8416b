// The application state that belongs to no manager in particular: install directory, game
// clock, spam allowance, keep-alive timing, speech colours and the player object.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CPlayerMobile;

class CApp {
public:
    // Start-up is idempotent: it runs once, guarded by the started flag.
    static void startup();
    static void shutdown();
    static bool LoadPlayerFile();

    // Configuration (see Config.h): read a directive file and apply it.
    static void readConfig(const char* fileName, bool perCharacter);
    // Per-character speech and emote hues ("chardata.mul").
    static void LoadCharData();
    static void SaveCharData();
    // Full path of a file kept on the CD data folder.
    static std::string get_CDpath(const std::string& name);

    // Advances the game clock by one real second: 20 seconds make a game minute.
    static void AdvanceClock();
    // The clock as the server sets it (packet 0x5B).
    static void SetClock(int hour, int minute, int subMinute);

    // The install folder from an "ExePath" value: everything up to its last separator.
    static std::string InstallDirectoryFrom(const std::string& exePath);
    // Bit n set when map file n is usable; map 1 is usable exactly when map 0 is.
    static uint32_t ComputeMapMask(const std::function<bool(unsigned)>& mapExists);
    // Name of the login configuration file ("LoginServerFile", else "login.cfg").
    static std::string LoginConfigFileName();

    static inline bool started = false;
    static inline std::string installDirectory;  // ends with a separator, or empty
    static inline uint32_t framePeriod = 50;
    static inline std::string name = "ZN Player";  // player name shown before login
    static inline std::string accountName;
    static inline std::string shardName;  // the chosen shard; empty before a shard is chosen
    static inline int clockHour = 0, clockMinute = 0, clockSubMinute = 0;
    static inline uint32_t mapAvailabilityMask = 0;
    static inline int spamAllowance = 0;
    static inline uint32_t spamDrainTimestamp = 0;
    static inline int64_t keepAliveTimestamp = 0;
    static inline uint16_t speechHue = 995, speechFont = 3;
    static inline uint16_t emoteHue = 995, emoteFont = 3;
    static inline uint32_t playerSerial = 0;
    static inline CPlayerMobile* playerObject = nullptr;
    static inline std::mutex lock;
    static inline bool shutdownSequenceStarted = false;
    static inline bool cursorTimerBusy = false;
    static inline int pendingServerSwitchCounter = 0;
};
