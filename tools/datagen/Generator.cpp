// Builds the whole data set, applies a requested fault and writes the folder with its manifest.
#include "DataSet.h"
#include "World.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace datagen {

// Set keeps keys unique by a linear scan: an existing key gets its new value in place, so it keeps
// the position where it was first set, and only a new key goes to the end of the manifest order.
void DataSet::Set(const std::string& key, const std::string& value) {
    for (auto& kv : constants)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    constants.emplace_back(key, value);
}

// Names match exactly and case-sensitively; on no match the function returns false and leaves out
// unchanged.
bool ParseDamage(std::string_view name, Damage& out) {
    static const std::pair<const char*, Damage> kinds[] = {
        {"none", Damage::None}, {"truncated", Damage::Truncated}, {"badindex", Damage::BadIndex},
        {"absurd", Damage::Absurd}, {"missing", Damage::Missing}};
    for (const auto& k : kinds)
        if (name == k.first) {
            out = k.second;
            return true;
        }
    return false;
}

// The three constants are set before any writer runs, so they head the manifest; the fault is
// applied last so that it acts on the finished set.
DataSet BuildDataSet(Damage damage) {
    DataSet set;
    set.Set("generator", "zn-datagen 1");
    set.Set("format_integers", "little-endian");
    set.Set("absent_index_record", "offset -1, length -1, extra -1");
    WriteMap(set);
    WriteTileData(set);
    WriteHues(set);
    WriteArt(set);
    WriteTextures(set);
    WriteGumps(set);
    WriteAnimData(set);
    WriteVerdata(set);
    WriteAnimations(set);
    WriteMultis(set);
    WriteLanguage(set);
    WriteTextFiles(set);
    WriteSkills(set);
    WriteSkillGroups(set);
    WriteLight(set);
    WriteFonts(set);
    WriteAudio(set);
    ApplyDamage(set, damage);
    return set;
}

// Constants come out in the order they were first set, then files in map order, which is sorted by
// path; SIZE is the byte count held in memory.
std::string ManifestText(const DataSet& set) {
    std::string s = "# Synthetic data set. Lines: \"key value\"; \"file NAME SIZE\" for every file written.\n";
    for (const auto& kv : set.constants) s += kv.first + " " + kv.second + "\n";
    for (const auto& f : set.files) s += "file " + f.first + " " + std::to_string(f.second.size()) + "\n";
    return s;
}

bool WriteDataSet(const DataSet& set, const std::string& outdir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An existing folder is no error here; only a real failure to create it stops the write.
    fs::create_directories(outdir, ec);
    if (ec) {
        error = "cannot create '" + outdir + "': " + ec.message();
        return false;
    }
    // Nested names get their folders made first; if that fails, the failure shows up when fopen
    // fails. A size of 0 skips fwrite, so empty files are still created.
    auto put = [&](const std::string& name, const void* data, size_t size) {
        fs::path path = fs::path(outdir) / name;
        fs::create_directories(path.parent_path(), ec);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || (size && std::fwrite(data, 1, size, f) != size)) {
            error = "cannot write '" + path.string() + "': " + std::strerror(errno);
            if (f) std::fclose(f);
            return false;
        }
        return std::fclose(f) == 0;
    };
    // A file removed by a fault must not survive from an earlier run into the same folder.
    for (const auto& kv : set.constants)
        if (kv.first == "damaged_removed") {
            // The value is a space-separated list of relative names; each is removed if present,
            // and a missing file or failed removal is ignored.
            size_t start = 0;
            const std::string& list = kv.second;
            while (start < list.size()) {
                size_t end = list.find(' ', start);
                if (end == std::string::npos) end = list.size();
                fs::remove(fs::path(outdir) / list.substr(start, end - start), ec);
                start = end + 1;
            }
        }
    // Writing stops at the first failed file, and the manifest is written last, so a folder only
    // gets its manifest after every file is in place.
    for (const auto& f : set.files)
        if (!put(f.first, f.second.data(), f.second.size())) return false;
    std::string manifest = ManifestText(set);
    return put("manifest.txt", manifest.data(), manifest.size());
}

}  // namespace datagen
