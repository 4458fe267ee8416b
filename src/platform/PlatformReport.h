// How the platform layer reports: the layers above it own the report log, so the platform
// hands its lines ("Class::Method: text\n") to a sink that the process entry installs.
// Until one is installed the lines go to the debugger output channel of the dialogs.
#pragma once
#include <string>

namespace platform {

enum class ReportLevel { Message, Warning, Error };

using ReportSink = void (*)(ReportLevel level, const std::string& line);

// Installs the sink (nullptr restores the default) and returns the previous one.
ReportSink SetReportSink(ReportSink sink);

// Formats a line printf-style and hands it to the sink.
void Report(ReportLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
