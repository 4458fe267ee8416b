// Whole-file reading and replacing of configuration files.
#include "core/ConfigFile.h"

#include <cstdio>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/SecretStore.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"

namespace ConfigFile {
namespace {

// Finds the name FileManager actually opened for this stream by matching the handle in its
// open-file table; empty when the stream is not listed there.
std::string actualPathOf(FILE* stream) {
    for (auto& entry : FileManager::openFiles())
        if (entry.isOpen && entry.handle == stream) return entry.actualName;
    return {};
}

// Passwords still in the legacy form are written back protected: that form is read for
// migration only. A line whose password cannot be protected is left as it stood.
std::string migrateLegacySecrets(const std::string& content) {
    std::string out;
    size_t pos = 0;
    while (pos < content.size()) {
        // Each line keeps its own ending: end is one past the newline, or the content's end for a
        // last line without one.
        size_t end = content.find('\n', pos);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(pos, end - pos);
        pos = end;
        std::string key, value;
        if (Config::SplitDirectiveLine(line, key, value) && Config::IsSecretDirective(Config::FindDirective(key)) &&
            !value.empty() && !SecretStore::IsProtected(value)) {
            std::string plain;
            // The legacy text is decoded with the legacy rotation and then protected again in the
            // current form.
            SecretStore::Unprotect(value, plain, Config::LegacyPasswordRotation);
            std::string stored = SecretStore::Protect(plain);
            if (!stored.empty()) {
                // Only the original line ending is carried over, so spaces around "=" are not kept
                // in the rewritten line.
                size_t ending = line.find_first_of("\r\n");
                line = key + "=" + stored + (ending == std::string::npos ? std::string() : line.substr(ending));
            }
        }
        out += line;
    }
    return out;
}

}  // namespace

bool Read(const std::string& name, Text& text) {
    FILE* stream = FileManager::open(name, "rb");
    if (!stream) return false;
    text.path = actualPathOf(stream);
    text.content.clear();
    int size = 0;
    for (auto& entry : FileManager::openFiles())
        if (entry.isOpen && entry.handle == stream) size = entry.size;
    // The size comes from FileManager's entry for the stream; an empty file still returns true
    // with empty content.
    if (size > 0) {
        text.content.resize(size_t(size));
        // The content is shrunk to the bytes actually read when the read returns fewer.
        text.content.resize(FileManager::read(text.content.data(), 1, size_t(size), stream));
    }
    FileManager::close(stream);
    return true;
}

// A final newline makes no empty last line, because the loop stops once pos reaches the size.
// Example: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// -1 both for a line without a key and for a key that is not in the directive table.
int DirectiveOf(const std::string& line) {
    std::string key, value;
    return Config::SplitDirectiveLine(line, key, value) ? Config::FindDirective(key) : -1;
}

// True when any secret directive line has a non-empty value.
bool HoldsSecret(const std::string& content) {
    for (auto& line : SplitLines(content)) {
        std::string key, value;
        if (Config::SplitDirectiveLine(line, key, value) && Config::IsSecretDirective(Config::FindDirective(key)) &&
            !value.empty())
            return true;
    }
    return false;
}

bool Replace(const std::string& path, const std::string& newContent, const char* who) {
    // Migration runs first, so the secret check and the file mode follow the content actually
    // written.
    std::string content = migrateLegacySecrets(newContent);
    // A file holding a password is private from its first byte; any other keeps its mode.
    platform::FileResult result = platform::WriteFileAtomically(path, content, HoldsSecret(content));
    if (result == platform::FileResult::CannotOpen) {
        ZNReport::error("%s: cannot open '%s'. why? mode is 'wb'.\n", who, (path + ".tmp").c_str());
        return false;
    }
    if (result != platform::FileResult::Ok) {
        ZNReport::error("%s: cannot write '%s'; the file is left as it was.\n", who, path.c_str());
        return false;
    }
    return true;
}

// A missing main file counts as an empty one at the data-folder path, so callers can create it; a
// file that exists but cannot be opened is an error.
bool ReadMain(Text& text, const char* who) {
    if (Read(kMainFile, text)) return true;
    std::string fresh = FileManager::getHDPath() + kMainFile;
    if (platform::PathExists(fresh)) {
        ZNReport::error("%s: cannot open 'zn.cfg'.\n", who);
        return false;
    }
    text.path = fresh;
    text.content.clear();
    return true;
}

}  // namespace ConfigFile
