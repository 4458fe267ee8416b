// The install settings that stand in for the registry: "ExePath", "InstCDPath" and the
// "HWProfile" values, from a settings file under the user's config folder, overridden by
// environment variables.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    virtual ~Settings() = default;
    // A value by name ("ExePath", "InstCDPath", "HWProfile\\Name"); none when unset.
    virtual std::optional<std::string> Get(const std::string& name) = 0;
    // Stores a value; false when it cannot be stored.
    virtual bool Set(const std::string& name, const std::string& value) = 0;
};

// The settings file "$XDG_CONFIG_HOME/zn/settings.cfg" (or "~/.config/zn/settings.cfg"),
// lines of name=value. The environment variables ZN_EXEPATH and ZN_INSTCDPATH override
// "ExePath" and "InstCDPath". Without any setting "ExePath" is the path of the running
// executable, so its folder is the install folder.
Settings& SystemSettings();

// The user's config folder for ZN ("$XDG_CONFIG_HOME/zn" or "~/.config/zn"), created with
// mode 0700 on first use. Empty when no home folder is known.
std::string ConfigFolder();

class MemorySettings final : public Settings {
public:
    std::optional<std::string> Get(const std::string& name) override {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool Set(const std::string& name, const std::string& value) override {
        values[name] = value;
        return true;
    }
    std::map<std::string, std::string> values;
};

}  // namespace platform
