// The hardware report (0xA4): the profile gathered from the system, the saved copy under
// "HWProfile" in the platform settings, and the rule that decides whether it is sent again.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class CClientSock;

struct HardwareProfile {
    uint8_t processorType = 0;   // 1, 2, 3 for a 386, 486, 586 family; 4 for any other
    uint16_t processorClock = 0; // MHz; a value above 750 is sent as 0
    uint8_t nProcessors = 0;
    std::string szVideoCardDescrip1, szVideoCardDescrip2;  // at most 31 bytes each
    std::string szModemManufacturer, szModemDescrip;
    uint16_t totalRAMInMB = 0;          // clamped to 65535
    uint16_t largestPartitionInMB = 0;  // clamped to 65535
    int32_t timeZoneBias = 0;           // minutes, UTC minus local time
};

namespace HardwareReport {

// The profile of this machine: /proc/cpuinfo, /proc/meminfo, the mounted block devices,
// the display drivers under /sys/class/drm, and the local time zone.
HardwareProfile Gather();
// Parses the processor facts of a /proc/cpuinfo text into the profile.
void ParseCpuInfo(const std::string& text, HardwareProfile& p);
// MemTotal of a /proc/meminfo text, in MB (clamped to 16 bits).
uint16_t ParseMemTotalMB(const std::string& text);

// The local time zone's bias in minutes (UTC minus local time).
int32_t TimeZoneBias();

// Equal for the report: kind, memory, drive, bias and the four texts equal, and the two
// clocks close (their low bytes differ by at most a quarter of the smaller); the processor
// count is not compared.
bool SameProfile(const HardwareProfile& a, const HardwareProfile& b);

// The saved copy, when every value of it is there.
std::optional<HardwareProfile> LoadSaved();
// Saves the profile; false when a value cannot be stored.
bool Save(const HardwareProfile& p);

// Sends 0xA4 on the socket.
bool Send(CClientSock* socket, const HardwareProfile& p);

// Gathers the profile and sends it when it differs from the saved copy (or there is none),
// then saves it.
void ReportIfChanged(CClientSock* socket);

}  // namespace HardwareReport
