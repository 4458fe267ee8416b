// The generated folder held in memory: every file by relative path, plus the manifest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

struct DataSet {
    std::map<std::string, std::vector<uint8_t>> files;
    // Manifest constants in the order they were set; keys are unique.
    std::vector<std::pair<std::string, std::string>> constants;

    void Add(const std::string& name, std::vector<uint8_t> bytes) { files[name] = std::move(bytes); }
    void AddText(const std::string& name, std::string_view text) {
        files[name] = std::vector<uint8_t>(text.begin(), text.end());
    }
    void Set(const std::string& key, const std::string& value);
};

enum class Damage { None, Truncated, BadIndex, Absurd, Missing };
bool ParseDamage(std::string_view name, Damage& out);

// Every writer, one per format family.
void WriteMap(DataSet& set);
void WriteTileData(DataSet& set);
void WriteHues(DataSet& set);
void WriteArt(DataSet& set);
void WriteTextures(DataSet& set);
void WriteGumps(DataSet& set);
void WriteVerdata(DataSet& set);
void WriteAnimations(DataSet& set);
void WriteAnimData(DataSet& set);
void WriteMultis(DataSet& set);
void WriteLanguage(DataSet& set);
// Under any damage: the options section with a [5-5] slider and a short "#TAB".
void WriteDamagedOptions(DataSet& set);
void WriteTextFiles(DataSet& set);
void WriteLight(DataSet& set);
void WriteFonts(DataSet& set);
void WriteAudio(DataSet& set);
void WriteSkills(DataSet& set);
void WriteSkillGroups(DataSet& set);

// Builds the whole folder, then applies the requested fault.
DataSet BuildDataSet(Damage damage);
void ApplyDamage(DataSet& set, Damage damage);
std::string ManifestText(const DataSet& set);
// Writes every file (and the manifest) under outdir; false with a message on failure.
bool WriteDataSet(const DataSet& set, const std::string& outdir, std::string& error);

}  // namespace datagen
