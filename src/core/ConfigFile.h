// Whole-file access for the configuration code: read a file found through the file manager,
// and replace a file through a temporary file and a rename, so that a crash or a full disk
// never leaves a cut configuration file behind.
#pragma once
#include <string>
#include <vector>

namespace ConfigFile {

constexpr const char* kMainFile = "zn.cfg";

struct Text {
    std::string content;
    std::string path;  // the full path it was read from (or will be created at)
};

// Reads a whole file found through the file manager; false when it cannot be opened.
bool Read(const std::string& name, Text& text);
// The main "zn.cfg". When it exists nowhere it is begun empty in the install folder, so
// that the first setting saved is kept; false (with an error) when it exists but cannot be
// read.
bool ReadMain(Text& text, const char* who);
// Replaces the file: a password line still in the legacy form is written protected; a file
// that holds a password is made readable by its owner only, otherwise the old file's mode
// is kept.
bool Replace(const std::string& path, const std::string& content, const char* who);

// Lines without their line ends.
std::vector<std::string> SplitLines(const std::string& content);
// The directive number of a line's key, or -1.
int DirectiveOf(const std::string& line);
// Whether any line sets a password directive to a non-empty value.
bool HoldsSecret(const std::string& content);

}  // namespace ConfigFile
