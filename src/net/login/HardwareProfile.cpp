// The hardware report.
#include "net/login/HardwareProfile.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ZNReport.h"
#include "net/PacketManager.h"
#include "net/PacketWriter.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace HardwareReport {

namespace {

// Reads the whole file into one string. A file that cannot be opened gives an empty string, so
// each parser below finds no matching line and falls back to its empty or zero value.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strips spaces, tabs, CR and LF from both ends. An all-blank string returns empty before the
// second search, so substr is never called with npos.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The value of "key : value" lines (the first match).
std::string valueOf(const std::string& text, const std::string& key) {
    // Each line is split at its first colon only, so a value that holds more colons stays whole.
    // Lines without a colon are skipped, and a key that is never found gives an empty string.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (trim(line.substr(0, colon)) == key) return trim(line.substr(colon + 1));
    }
    return "";
}

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
uint16_t clamp16(uint64_t v) { return uint16_t(std::min<uint64_t>(v, 0xFFFF)); }

// The display driver of a DRM card: the DRIVER line of its device's uevent file.
std::string displayDriver(int card) {
    // For card 0 the path is /sys/class/drm/card0/device/uevent. A missing card reads as empty
    // text and gives an empty driver name.
    std::string text = readFile("/sys/class/drm/card" + std::to_string(card) + "/device/uevent");
    std::istringstream in(text);
    std::string line;
    // rfind starting at 0 only tests for the prefix. The name is the text after the 7 characters
    // of "DRIVER=", cut to at most 31 bytes.
    while (std::getline(in, line))
        if (line.rfind("DRIVER=", 0) == 0) return line.substr(7, 31);
    return "";
}

// Walks /proc/mounts and keeps the largest capacity of a mounted /dev device, in MB. For example,
// 512 GiB (2^39 bytes) shifted right by 20 is 524288, which is then clamped to 65535.
uint16_t largestDriveMB() {
    std::istringstream in(readFile("/proc/mounts"));
    std::string device, mount;
    uint64_t best = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Lines with fewer than two fields are skipped.
        if (!(fields >> device >> mount)) continue;
        if (device.rfind("/dev/", 0) != 0) continue;  // fixed drives only, no pseudo file systems
        std::error_code ec;
        // The error_code overload keeps an unreadable mount point from throwing. Such a mount is
        // simply left out of the maximum.
        auto info = std::filesystem::space(mount, ec);
        if (!ec) best = std::max<uint64_t>(best, info.capacity >> 20);
    }
    return clamp16(best);
}

}  // namespace

// The bias is the negated UTC offset in minutes. At UTC+2, tm_gmtoff is 7200, giving -120. At
// UTC-5 it is -18000, giving 300.
int32_t TimeZoneBias() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return int32_t(-local.tm_gmtoff / 60);
}

namespace {

// Setting names in the same order as the value arrays of LoadSaved and Save. Position i must name
// the field that both functions read and write at index i.
const char* const kKeys[] = {"processorType", "processorClock", "nProcessors", "szVideoCardDescrip1",
                             "szVideoCardDescrip2", "szModemManufacturer", "szModemDescrip", "totalRAMInMB",
                             "largestPartitionInMB", "timeZoneBias"};

// Every setting lives under the "HWProfile\" prefix, for example "HWProfile\totalRAMInMB".
std::string key(const char* name) { return std::string("HWProfile\\") + name; }

}  // namespace

void ParseCpuInfo(const std::string& text, HardwareProfile& p) {
    std::string family = valueOf(text, "cpu family");
    int f = family.empty() ? 0 : std::atoi(family.c_str());
    // cpu family 3, 4 and 5 map to 1, 2 and 3. Any other family maps to 4, including a missing one
    // that parsed as 0; family 6 also gives 4.
    p.processorType = f == 3 ? 1 : f == 4 ? 2 : f == 5 ? 3 : 4;
    std::string mhz = valueOf(text, "cpu MHz");
    double clock = mhz.empty() ? 0 : std::atof(mhz.c_str());
    // A clock above 750 or below 0 is stored as 0. Otherwise the fraction is dropped, so "599.998"
    // becomes 599.
    p.processorClock = clock > 750 || clock < 0 ? 0 : uint16_t(clock);
    // Counts the lines whose key is exactly "processor", one per listed processor. The count
    // saturates at 255 before the 8-bit cast.
    int count = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon)) == "processor") ++count;
    }
    p.nProcessors = uint8_t(std::min(count, 255));
}

uint16_t ParseMemTotalMB(const std::string& text) {
    std::string v = valueOf(text, "MemTotal");
    // MemTotal is given in kB, and strtoull stops at the " kB" suffix. 16384000 kB / 1024 gives
    // 16000 MB. A missing key parses as 0.
    return clamp16(std::strtoull(v.c_str(), nullptr, 10) / 1024);
}

HardwareProfile Gather() {
    HardwareProfile p;
    // The modem fields are not set here and stay empty.
    ParseCpuInfo(readFile("/proc/cpuinfo"), p);
    p.totalRAMInMB = ParseMemTotalMB(readFile("/proc/meminfo"));
    p.largestPartitionInMB = largestDriveMB();
    p.timeZoneBias = TimeZoneBias();
    p.szVideoCardDescrip1 = displayDriver(0);
    p.szVideoCardDescrip2 = displayDriver(1);
    return p;
}

bool SameProfile(const HardwareProfile& a, const HardwareProfile& b) {
    if (a.processorType != b.processorType || a.totalRAMInMB != b.totalRAMInMB ||
        a.largestPartitionInMB != b.largestPartitionInMB || a.timeZoneBias != b.timeZoneBias ||
        a.szVideoCardDescrip1 != b.szVideoCardDescrip1 || a.szVideoCardDescrip2 != b.szVideoCardDescrip2 ||
        a.szModemManufacturer != b.szModemManufacturer || a.szModemDescrip != b.szModemDescrip)
        return false;
    // Only the low byte of each clock is compared. For 400 and 450 the bytes are 144 and 194: the
    // gap of 50 exceeds 144/4 = 36, so they differ. For 200 and 240 the gap of 40 is within 200/4
    // = 50, so they match.
    int ca = a.processorClock & 0xFF, cb = b.processorClock & 0xFF;
    return std::abs(ca - cb) <= std::min(ca, cb) / 4;
}

std::optional<HardwareProfile> LoadSaved() {
    auto& s = platform::GetSettings();
    std::optional<std::string> v[10];
    // Any single missing setting makes the whole saved copy absent, and ReportIfChanged then sends
    // the profile as new.
    for (int i = 0; i < 10; ++i) {
        v[i] = s.Get(key(kKeys[i]));
        if (!v[i]) return std::nullopt;
    }
    // strtol reads a leading number and gives 0 for text without one. The casts then cut the
    // result to each field's width.
    auto num = [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); };
    HardwareProfile p;
    p.processorType = uint8_t(num(*v[0]));
    p.processorClock = uint16_t(num(*v[1]));
    p.nProcessors = uint8_t(num(*v[2]));
    p.szVideoCardDescrip1 = *v[3];
    p.szVideoCardDescrip2 = *v[4];
    p.szModemManufacturer = *v[5];
    p.szModemDescrip = *v[6];
    p.totalRAMInMB = uint16_t(num(*v[7]));
    p.largestPartitionInMB = uint16_t(num(*v[8]));
    p.timeZoneBias = int32_t(num(*v[9]));
    return p;
}

bool Save(const HardwareProfile& p) {
    auto& s = platform::GetSettings();
    const std::string values[10] = {std::to_string(p.processorType),    std::to_string(p.processorClock),
                                    std::to_string(p.nProcessors),      p.szVideoCardDescrip1,
                                    p.szVideoCardDescrip2,              p.szModemManufacturer,
                                    p.szModemDescrip,                   std::to_string(p.totalRAMInMB),
                                    std::to_string(p.largestPartitionInMB), std::to_string(p.timeZoneBias)};
    bool ok = true;
    // Set is evaluated before "&& ok", so every value is still written after an earlier failure.
    // The result is false if any Set failed.
    for (int i = 0; i < 10; ++i) ok = s.Set(key(kKeys[i]), values[i]) && ok;
    return ok;
}

bool Send(CClientSock* socket, const HardwareProfile& p) {
    CPacketWriter w(0xA4);
    w.Put8(p.processorType);
    // A clock above 750 goes out as 0 even when the profile holds a larger number.
    w.Put16(p.processorClock > 750 ? 0 : p.processorClock);
    w.Put8(p.nProcessors);
    w.PutText(p.szVideoCardDescrip1, 32);
    w.PutText(p.szVideoCardDescrip2, 32);
    w.PutText(p.szModemManufacturer, 32);
    w.PutText(p.szModemDescrip, 32);
    w.Put16(p.totalRAMInMB);
    w.Put16(p.largestPartitionInMB);
    // The signed bias is sent as its 32-bit two's-complement pattern, so -120 goes out as
    // 0xFFFFFF88.
    w.Put32(uint32_t(p.timeZoneBias));
    w.Put32(0);
    w.Put32(0);
    return PacketManager::Send(socket, w);
}

void ReportIfChanged(CClientSock* socket) {
    HardwareProfile now = Gather();
    std::optional<HardwareProfile> saved = LoadSaved();
    // With no saved copy, or one that SameProfile rejects, the profile is sent.
    if (saved && SameProfile(now, *saved)) return;
    Send(socket, now);
    // Send's result is not checked, so the profile is saved even if sending failed. A failed save
    // only warns, and the next call then finds an older copy or none, and sends again.
    if (!Save(now)) ZNReport::warning("HardwareReport::ReportIfChanged: the profile could not be saved.\n");
}

}  // namespace HardwareReport
