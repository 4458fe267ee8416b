// The report sink of the platform layer.
#include "platform/PlatformReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace platform {
namespace {

// Timer and audio threads report too, so the sink pointer is read atomically.
std::atomic<ReportSink> gSink{nullptr};

}  // namespace

ReportSink SetReportSink(ReportSink sink) { return gSink.exchange(sink); }

void Report(ReportLevel level, const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (ReportSink sink = gSink.load()) sink(level, buf);
    else GetDialogs().DebugOutput(buf);
}

}  // namespace platform
