// The client's world snapshot for end-to-end tests: asks a running zn for it (SIGUSR2, with
// "ZN_WORLD_DUMP" set), waits for the report line that says it was written, and reads its
// header and object lines into numbers by key.
#pragma once
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ZnProcess.h"

namespace zntest {

struct WorldSnapshot {
    // One line's numeric fields (decimal or 0x hex); the kind of an object is kept apart.
    struct Fields {
        std::string kind;
        std::map<std::string, long long> values;
        bool Has(const std::string& key) const { return values.count(key) != 0; }
        // A missing field reads as a value no field has, so that a comparison fails.
        long long operator[](const std::string& key) const {
            auto it = values.find(key);
            return it == values.end() ? -0x7FFFFFFF : it->second;
        }
    };

    bool valid = false;       // a header and as many object lines as it announced
    std::vector<std::string> gumps;  // the "gump=" lines, bottom of the z-order first
    std::string focus, modal;        // the classes of the focused and the modal gump, or "none"
    bool hasPlayer = false;   // "player=" names a serial rather than "none"
    Fields header;            // every header line's fields together
    std::map<uint32_t, Fields> objects;
    std::string text;

    // The last (topmost) gump line of a class, or empty.
    std::string Gump(const std::string& cls) const {
        for (auto it = gumps.rbegin(); it != gumps.rend(); ++it)
            if (it->rfind("gump=" + cls + " ", 0) == 0) return *it;
        return {};
    }
    bool Holds(uint32_t serial) const { return objects.count(serial) != 0; }
    const Fields& Object(uint32_t serial) const {
        static const Fields none;
        auto it = objects.find(serial);
        return it == objects.end() ? none : it->second;
    }
};

inline WorldSnapshot::Fields ParseSnapshotLine(const std::string& line) {
    WorldSnapshot::Fields f;
    std::istringstream in(line);
    std::string token;
    while (in >> token) {
        size_t eq = token.find('=');
        if (eq == std::string::npos) continue;
        std::string key = token.substr(0, eq), value = token.substr(eq + 1);
        if (key == "kind") {
            f.kind = value;
        } else {
            char* end = nullptr;
            long long v = std::strtoll(value.c_str(), &end, 0);
            if (!value.empty() && end && *end == '\0') f.values[key] = v;
        }
    }
    return f;
}

inline WorldSnapshot ParseSnapshot(const std::string& text) {
    WorldSnapshot s;
    s.text = text;
    std::istringstream in(text);
    std::string line;
    bool objects = false;
    long long announced = -1;
    size_t lines = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("serial=", 0) == 0) {
            objects = true;
            WorldSnapshot::Fields f = ParseSnapshotLine(line);
            s.objects[uint32_t(f["serial"])] = f;
            ++lines;
            continue;
        }
        if (objects) return s;  // a header line after the objects: not a snapshot
        if (line == "player=none") continue;
        // The gump lines and their headers are kept as text, apart from the numeric fields.
        if (line.rfind("gump=", 0) == 0) {
            s.gumps.push_back(line);
            continue;
        }
        if (line.rfind("focus=", 0) == 0) {
            s.focus = line.substr(6);
            continue;
        }
        if (line.rfind("modal=", 0) == 0) {
            s.modal = line.substr(6);
            continue;
        }
        WorldSnapshot::Fields f = ParseSnapshotLine(line);
        if (f.Has("player")) s.hasPlayer = true;
        if (f.Has("objects")) announced = f["objects"];
        for (const auto& [key, value] : f.values) s.header.values[key] = value;
    }
    s.valid = announced >= 0 && size_t(announced) == lines && s.objects.size() == lines;
    return s;
}

// Asks for snapshots until `done` holds for one (at most ms); the last one read is left in
// `out`. A snapshot counts once the client's report line for it has appeared, so an old
// file is never taken for a new one.
inline bool PollWorldSnapshot(ZnProcess& zn, const std::string& path, WorldSnapshot& out,
                              const std::function<bool(const WorldSnapshot&)>& done, int ms = 5000) {
    const std::string written = "ClientHooks::DumpWorld: wrote ";
    auto count = [&] {
        std::string text = zn.Output();
        size_t n = 0;
        for (size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) ++n;
        return n;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        size_t before = count();
        zn.Signal(SIGUSR2);
        while (count() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (count() == before) break;
        out = ParseSnapshot(ReadWhole(path));
        if (out.valid && done(out)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return false;
}

}  // namespace zntest
