// The file-system operations the client needs beyond standard streams: what a path or an
// open stream is, folder listing and creation, and the careful writes (a file replaced
// whole through a synced temporary, a file created only when it does not exist yet).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a path (following links) or an open stream refers to.
struct FileStatus {
    bool exists = false;  // the query worked: the path names something
    bool isDirectory = false;
    bool isRegular = false;
    uint64_t size = 0;
};
FileStatus StatusOf(const std::string& path);
FileStatus StatusOf(std::FILE* stream);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether this process may read the file.
bool IsReadable(const std::string& path);

// The names in a folder ("." and ".." left out), in the order the system gives; false when
// the folder cannot be read.
bool ListDirectory(const std::string& path, std::vector<std::string>& names);

// Creates one folder with the given mode; false when it cannot (an existing one included).
bool MakeDirectory(const std::string& path, unsigned mode = 0700);
// Creates each missing folder of the path, leaving existing ones as they are; true when
// the path is a folder afterwards.
bool MakeDirectories(const std::string& path, unsigned mode = 0700);

enum class FileResult {
    Ok,
    Exists,      // the file to be created is already there
    CannotOpen,  // the file (or the temporary) cannot be created
    Failed,      // opened, but a check, read, write or sync failed
};

// Opens a stream as fopen does, except that a mode which creates or truncates ("w", "a",
// with "b" or "+") never goes through a symbolic link at the path: none when one is there.
// Read modes follow links as usual.
std::FILE* OpenStream(const std::string& path, const char* mode);

// Reads a whole regular file of at most maxSize bytes, never through a symbolic link.
FileResult ReadFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes);

// Replaces the file whole: the bytes go to a fresh temporary with an unpredictable name in
// the same folder (created exclusively, so nothing planted there is written through), are
// synced, and the temporary is renamed over the path, so a crash leaves the old file or the
// new one, never a part. When the path is a symbolic link the link itself is replaced by
// the new file; what it led to is left untouched. A private file gets mode 0600 before its
// first byte is written; otherwise the file keeps the mode of the regular file it replaces
// (a new one gets 0666 less the umask). The temporary is removed on failure. Every file the
// client writes whole goes through here or through CreateNewFile.
FileResult WriteFileAtomically(const std::string& path, std::string_view bytes, bool privateMode);

// Creates a file that must not exist yet (and is not a symbolic link), writes and syncs
// the bytes; mode 0600 when private. Exists when another made it first; a file whose
// write failed is removed.
FileResult CreateNewFile(const std::string& path, std::string_view bytes, bool privateMode);

}  // namespace platform
