// The report log: the diagnostic channel every manager writes its progress, warnings and
// errors to. Fatal reports show a message box and end the process; the others are
// formatted and passed to the debugger output channel. Any thread may report; each report
// is made whole before the next one starts.
#pragma once
#include <cstdarg>
#include <string>

namespace ZNReport {

void start();
void stop();

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The plain output level, with an empty caption.
void output(const char* format, ...) __attribute__((format(printf, 1, 2)));

void outputText(const char* caption, const char* format, va_list args);

// The debugger trace: "file(line): text", cut to 255 characters.
void trace(const char* file, int line, const char* text);

// A copy of the last formatted report (at most 2047 characters).
std::string lastMessage();

// Folder of the log files: ZN_LOG_DIR, else "$XDG_STATE_HOME/zn", else "~/.local/state/zn".
std::string logFolder();
void setLogFolder(const std::string& folder);

// Returns the report log to its never-started state, for tests of its life cycle.
void resetForTest();
// Exit code of a fatal report; tests of the fatal path may read it from a death test.
constexpr int kFatalExitCode = 1;

}  // namespace ZNReport
