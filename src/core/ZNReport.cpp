// The report log. The log file is created empty and no report text is written into it;
// every report goes to the debugger output channel instead.
#include "core/ZNReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/PlatformReport.h"
#include "platform/Services.h"

namespace ZNReport {
namespace {

constexpr uint8_t kFatalFlags = 0x3F, kErrorFlags = 0x1F, kWarningFlags = 0x15, kMessageFlags = 0x15,
                  kPlainFlags = 0x15;
constexpr uint8_t kShowBox = 0x20, kBoxFlag = 0x08;

bool started = false;
bool stopped = false;
bool errataOpened = false;
bool monitorCleared = false;
int instanceCounter = 0;
uint8_t levelFlags = 0;
char messageBuffer[2048];
std::string folderOverride;

// Timer and audio threads report too. One lock covers the whole of a report (the level
// flags, the message buffer, the life-cycle state and the output), so lines from different
// threads never mix. It is recursive because a report may start the log, which reports
// itself, and the platform layer's lines come back in through the sink. It is never
// destroyed, so that reports from destructors late in the exit still find it.
std::recursive_mutex& reportLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}
using Guard = std::lock_guard<std::recursive_mutex>;

void openLogFile(const char* pattern) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, instanceCounter);
    std::string folder = logFolder();
    std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    // No report text goes into the file, so it is made empty once (replacing an earlier
    // one whole, never writing through a link planted in its place) and no handle is kept.
    if (platform::WriteFileAtomically(path, "", false) == platform::FileResult::Ok)
        message("ZNReport: created file '%s' for writing.\n", path.c_str());
    else
        warning("ZNReport: cannot open file '%s' for writing.\n", path.c_str());
}

// Lines of the platform layer, which cannot reach the report log itself.
void platformLine(platform::ReportLevel level, const std::string& line) {
    switch (level) {
        case platform::ReportLevel::Error: error("%s", line.c_str()); break;
        case platform::ReportLevel::Warning: warning("%s", line.c_str()); break;
        case platform::ReportLevel::Message: message("%s", line.c_str()); break;
    }
}

void report(uint8_t flags, const char* caption, const char* format, va_list args) {
    Guard guard(reportLock());
    levelFlags = flags;
    outputText(caption, format, args);
}

}  // namespace

std::string logFolder() {
    Guard guard(reportLock());
    std::string folder;
    if (!folderOverride.empty()) folder = folderOverride;
    else if (const char* env = std::getenv("ZN_LOG_DIR"); env && *env) folder = env;
    else if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) folder = std::string(state) + "/zn";
    else if (const char* home = std::getenv("HOME"); home && *home) folder = std::string(home) + "/.local/state/zn";
    if (!folder.empty()) platform::MakeDirectories(folder, 0700);
    return folder;
}

void setLogFolder(const std::string& folder) {
    Guard guard(reportLock());
    folderOverride = folder;
}

void start() {
    Guard guard(reportLock());
    if (started && !stopped) {
        warning("ZNReport::start: already started!\n");
    } else if (started && stopped && !errataOpened) {
        errataOpened = true;
        char name[64];
        std::snprintf(name, sizeof name, "ZNErrata%d.log", instanceCounter);
        warning("ZNReport::start: already started & stopped! look in file '%s' for further information.\n", name);
        openLogFile("ZNErrata%d.log");
    } else if (!started && stopped) {
        fatal("ZNReport::start: !started && stopped => freak occurance!\n");
    } else if (!started && !stopped) {
        started = true;
        platform::SetReportSink(platformLine);
        openLogFile("ZNReport%d.log");
        message("ZNReport: starting up...\n");
        // A second running client numbers its files one higher.
        auto& locks = platform::GetInstanceLocks();
        if (!locks.Acquire("ZNReport::startup")) instanceCounter += 1;
        else instanceCounter = 0;
    }
    if (!monitorCleared) monitorCleared = true;  // no monochrome monitor to clear here
    message("ZNReport: started.\n");
}

void stop() {
    Guard guard(reportLock());
    if (!started) {
        warning("ZNReport::stop: not started!\n");
        return;
    }
    if (stopped) {
        warning("ZNReport::stop: already stopped!\n");
        return;
    }
    message("ZNReport: stopping...\n");
    stopped = true;
}

void outputText(const char* caption, const char* format, va_list args) {
    if (!caption && !format) return;
    Guard guard(reportLock());
    uint8_t flags = levelFlags;
    std::memset(messageBuffer, 0, sizeof messageBuffer);
    if (format) std::vsnprintf(messageBuffer, sizeof messageBuffer, format, args);
    messageBuffer[sizeof messageBuffer - 1] = 0;
    std::string text = std::string(caption ? caption : "") + messageBuffer;

    if (!started || (stopped && !errataOpened)) {
        std::string saved = messageBuffer;
        start();
        warning("ZNReport::outputText: had to call 'start'\n");
        std::snprintf(messageBuffer, sizeof messageBuffer, "%s", saved.c_str());
        levelFlags = flags;
    }
    platform::GetDialogs().DebugOutput(text);
    if ((flags & kShowBox) && (flags & kBoxFlag))
        platform::GetDialogs().MessageBox(messageBuffer, caption ? caption : "", platform::BoxIcon::Error);
}

void fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(kFatalFlags, "ZNReport::fatal: ", format, args);
    va_end(args);
    // A fatal report is a failure: the process ends with a failing exit code.
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
}

#define ZN_REPORT_LEVEL(name, flags, caption)      \
    void name(const char* format, ...) {           \
        va_list args;                              \
        va_start(args, format);                    \
        report(flags, caption, format, args);      \
        va_end(args);                              \
    }
ZN_REPORT_LEVEL(error, kErrorFlags, "ZNReport::error: ")
ZN_REPORT_LEVEL(warning, kWarningFlags, "ZNReport::warning: ")
ZN_REPORT_LEVEL(message, kMessageFlags, "ZNReport::message: ")
ZN_REPORT_LEVEL(output, kPlainFlags, "")
#undef ZN_REPORT_LEVEL

void trace(const char* file, int line, const char* text) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s(%d): %s\n", file, line, text);
    Guard guard(reportLock());
    platform::GetDialogs().DebugOutput(buf);
}

std::string lastMessage() {
    Guard guard(reportLock());
    return messageBuffer;
}

void resetForTest() {
    Guard guard(reportLock());
    started = stopped = errataOpened = false;
    instanceCounter = 0;
    levelFlags = 0;
    std::memset(messageBuffer, 0, sizeof messageBuffer);
}

}  // namespace ZNReport
