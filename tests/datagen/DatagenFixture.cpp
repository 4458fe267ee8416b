// Shared fixture of the generator tests: one generated folder per test run, read back from disk.
#include "DatagenFixture.h"


#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace datagen_test {

// Builds a per-process folder name from the pid and the tag, and clears anything a previous run
// left there. The folder itself is not created.
std::string TempFolder(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zn-datagen-test-" + std::to_string(getpid()) + "-" + tag);
    std::filesystem::remove_all(dir);
    return dir.string();
}

namespace {

// Removes the generated folder when the test program ends.
struct FolderRemover {
    std::string path;
    // Uses the error_code overload, so a failed removal at exit does not throw. An empty path,
    // when the folder was never built, is skipped.
    ~FolderRemover() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const datagen::DataSet& Generated() {
    // The data set is built once on first use and shared by every test in the process.
    static const datagen::DataSet set = datagen::BuildDataSet(datagen::Damage::None);
    return set;
}

const std::string& GeneratedFolder() {
    // The remover is constructed before the folder, so it is destroyed after it; it keeps its own
    // copy of the path.
    static FolderRemover remover;
    static const std::string folder = [] {
        std::string dir = TempFolder("default");
        std::string error;
        // A failed write is recorded as a test failure, but the folder path is still returned and
        // still removed at exit.
        if (!datagen::WriteDataSet(Generated(), dir, error)) ADD_FAILURE() << error;
        remover.path = dir;
        return dir;
    }();
    return folder;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the name up in the in-memory data set, not on disk. An unknown name fails the test and
// returns a static empty vector, so callers can carry on.
const std::vector<uint8_t>& File(const std::string& name) {
    static const std::vector<uint8_t> none;
    auto it = Generated().files.find(name);
    EXPECT_NE(it, Generated().files.end()) << name;
    return it == Generated().files.end() ? none : it->second;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t pos) {
    // A read past the end fails the test and yields 0 instead of touching memory.
    if (pos + 4 > b.size()) {
        ADD_FAILURE() << "read past end at " << pos;
        return 0;
    }
    // Little-endian. The top byte is widened to uint32_t before the shift by 24, so it never lands
    // in an int's sign bit.
    return b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}

uint16_t U16(const std::vector<uint8_t>& b, size_t pos) {
    if (pos + 2 > b.size()) {
        ADD_FAILURE() << "read past end at " << pos;
        return 0;
    }
    return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
}

int32_t I32(const std::vector<uint8_t>& b, size_t pos) { return static_cast<int32_t>(U32(b, pos)); }

IndexRecord Index(const std::vector<uint8_t>& idx, size_t record) {
    // Index records are 12 bytes: a signed offset, a signed length and an extra word.
    return {I32(idx, record * 12), I32(idx, record * 12 + 4), U32(idx, record * 12 + 8)};
}

std::vector<uint8_t> Record(const std::string& index, const std::string& content, size_t n, uint32_t* extra) {
    const auto& idx = File(index);
    const auto& mul = File(content);
    IndexRecord r = Index(idx, n);
    if (extra) *extra = r.extra;
    // A negative offset marks an absent record and gives an empty vector.
    if (r.offset < 0) return {};
    EXPECT_LE(static_cast<size_t>(r.offset) + r.length, mul.size()) << index << " record " << n;
    // An out-of-range record has already failed the check above; it also returns empty, so no copy
    // reads past the content.
    if (static_cast<size_t>(r.offset) + r.length > mul.size()) return {};
    return std::vector<uint8_t>(mul.begin() + r.offset, mul.begin() + r.offset + r.length);
}

namespace {

std::string ValueIn(std::istream& in, const std::string& key) {
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
    return "";
}

}  // namespace

// Reads manifest.txt from a written folder on disk, whereas Manifest reads the manifest text built
// in memory for the generated set.
std::string ManifestValue(const std::string& folder, const std::string& key) {
    std::ifstream in(folder + "/manifest.txt");
    return ValueIn(in, key);
}

std::string Manifest(const std::string& key) {
    std::istringstream in(datagen::ManifestText(Generated()));
    return ValueIn(in, key);
}

}  // namespace datagen_test
