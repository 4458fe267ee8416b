// The file manager: the one way the client opens its data and settings files by name. It
// finds a relative name on an ordered list of search paths (install folder, CD data folder,
// their tutorial folders, configured paths), falls back to a lookup that ignores the case of
// each path component, and keeps a table of every file opened with its usage counters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct SearchPathInfo {
    static constexpr size_t MAX_PATH_LENGTH = 512;        // including the terminator
    static constexpr size_t MAX_ACCESS_MODE_LENGTH = 8;
};

class FileManager {
public:
    static constexpr int MAX_SEARCH_PATHS = 9;
    static constexpr int MAX_OPEN_FILES = 1000;
    static constexpr size_t MAX_CD_PATH_LENGTH = 1024;
    static constexpr char pathSeparator = '/';

    // Reads the install paths from the platform settings ("ExePath", "InstCDPath") and lays
    // out the search paths. Idempotent; a missing install path is fatal.
    static void startup();
    // Prints the open-file table and forgets every path and entry; startup may run again.
    static void shutdown();
    static bool isStarted();

    // Appends a search path (a separator is added when it lacks one). A path already in the
    // table is ignored, so re-reading the configuration never exhausts the table. A path of
    // MAX_PATH_LENGTH characters or more, or one beyond MAX_SEARCH_PATHS, is reported as an
    // error and left out: false.
    static bool addSearchPath(const std::string& path);
    static const std::vector<std::string>& searchPaths();

    // Install folder and CD data folder, each ending with the separator (the CD path is
    // empty when none is configured).
    static const std::string& getHDPath();
    static const std::string& getCDPath();

    // Opens a name relative to the search paths with a C stream mode ("r", "rb", "wb", "ab",
    // "at"). A name opened before reopens its recorded full path, closing an earlier stream
    // that is still open. Backslashes in the name are path separators. None when not found.
    static FILE* open(const std::string& name, const char* mode);
    // Like open, with the name used as the path as it stands.
    static FILE* openAbsolute(const std::string& path, const char* mode);
    // The full path of the file `name` below `folder` (which ends with the separator): the
    // exact path when it exists, else the one whose components equal the name's without
    // regard to case. None when there is no such file. Opens nothing and records nothing.
    static std::optional<std::string> findInFolder(const std::string& folder, const std::string& name);

    // The stream must be open through this manager (fatal otherwise).
    static int seek(FILE* stream, long offset, int origin);
    // Counted read; a short read is warned about.
    static size_t read(void* buffer, size_t itemSize, size_t count, FILE* stream);
    // Plain write, not counted.
    static size_t write(const void* buffer, size_t itemSize, size_t count, FILE* stream);
    // Closes a stream opened through this manager; a null stream is ignored, an unknown one
    // is warned about.
    static void close(FILE* stream);

    // Reads a whole file (found like open, mode "rb") into the buffer, which is sized to the
    // file. Returns the bytes read; 0 for a missing or empty file.
    static int load(const std::string& name, std::vector<uint8_t>& buffer);

    // Prints the open-file table to the report log.
    static void reportOpenFiles();

    // Entry of the open-file table, for inspection by tests and the report.
    struct OpenFile {
        std::string givenName;
        std::string actualName;
        std::string accessMode;
        FILE* handle = nullptr;
        bool isOpen = false;
        int timesOpened = 0;
        int size = 0;
        int numReads = 0;
    };
    static const std::vector<OpenFile>& openFiles();

    // Converts the backslashes of a name from the code or the data into separators.
    static std::string normalizeSeparators(std::string name);
};
