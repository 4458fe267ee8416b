// Test helpers: a temporary folder removed at the end, an environment variable set for the
// life of an object, and a wait for another thread to block.
#pragma once
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace platform::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zn-platform-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) setenv(name_.c_str(), saved_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// The kernel's id of the calling thread.
inline pid_t ThisThreadId() { return pid_t(::syscall(SYS_gettid)); }

// Polls the condition until it holds or the deadline has passed (a generous one where the
// condition is expected, so that a slow machine does not fail the test); its last value.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Waits (up to ten seconds) until the thread is asleep in the kernel, as it is while it
// blocks in a wait for events: a post made after this lands in a wait already under way.
inline bool WaitUntilAsleep(pid_t thread) {
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    return WaitFor(
        [&] {
            std::ifstream in(stat);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            size_t close = text.rfind(')');  // the state follows the name, which may hold spaces
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
        },
        std::chrono::seconds(10));
}

}  // namespace platform::test
