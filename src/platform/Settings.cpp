// The settings-file backend of the install settings.
#include "platform/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"

namespace platform {
namespace {

// Empty when no config folder is known; Set then refuses, and Get's ReadFile of the empty path
// opens nothing and finds no values.
std::string SettingsPath() {
    std::string folder = ConfigFolder();
    return folder.empty() ? std::string() : folder + "/settings.cfg";
}

// Parses name=value lines: a trailing CR is dropped, blank lines and lines starting with '#' or
// ';' are skipped, and the split is at the first '=', so "a=b=c" stores "b=c" under "a". Nothing
// is trimmed, and a later line for the same name wins. An unreadable file yields an empty map.
std::map<std::string, std::string> ReadFile(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

class FileSettings final : public Settings {
public:
    // Lookup order is environment override, then the file, which is reread on every call, then for
    // "ExePath" the link of the running executable.
    std::optional<std::string> Get(const std::string& name) override {
        if (const char* env = EnvFor(name)) return std::string(env);
        auto values = ReadFile(SettingsPath());
        auto it = values.find(name);
        if (it != values.end()) return it->second;
        if (name == "ExePath") {
            char buf[4096];
            // readlink does not terminate the buffer, so the string is built from the returned
            // length.
            ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
            if (n > 0) return std::string(buf, size_t(n));
        }
        return std::nullopt;
    }

    bool Set(const std::string& name, const std::string& value) override {
        // These characters would split or end a line and so corrupt the file when it is read back.
        if (name.find_first_of("=\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            return false;
        std::string path = SettingsPath();
        if (path.empty()) return false;
        auto values = ReadFile(path);
        values[name] = value;
        std::string content;
        // The whole file is rewritten from the map, so comment and unparsed lines are lost and
        // names come out sorted.
        for (auto& [k, v] : values) content += k + '=' + v + '\n';
        return WriteFileAtomically(path, content, false) == FileResult::Ok;
    }

private:
    static const char* EnvFor(const std::string& name) {
        const char* env = nullptr;
        if (name == "ExePath") env = std::getenv("ZN_EXEPATH");
        else if (name == "InstCDPath") env = std::getenv("ZN_INSTCDPATH");
        return env && *env ? env : nullptr;
    }
};

}  // namespace

std::string ConfigFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else return {};
    mkdir(base.c_str(), 0700);
    std::string folder = base + "/zn";
    mkdir(folder.c_str(), 0700);
    return folder;
}

Settings& SystemSettings() {
    static FileSettings settings;
    return settings;
}

}  // namespace platform
