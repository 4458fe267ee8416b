// The file manager: search paths, the case-insensitive lookup and the open-file table.
#include "core/FileManager.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <optional>

#include "core/App.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace {

// Set only at the end of startup and cleared by shutdown.
bool started = false;
bool starting = false;  // inside startup: the steps there must not restart the manager
// Whether startup has set each install path; the CD path counts as set even when it is empty.
bool hdSet = false, cdSet = false;
std::string hdPath, cdPath;
// Search paths in the order open tries them; each non-empty one ends in the separator.
std::vector<std::string> paths;
// One entry per name opened since startup. A closed entry stays, so the same name reopens its
// recorded path, and entries are dropped only by startup and shutdown.
std::vector<FileManager::OpenFile> files;

// Every operation starts the manager when the start-up order has not done so yet.
void ensureStarted(const char* where) {
    // addSearchPath calls this from inside startup. Without the starting flag, startup would run
    // again and clear what it was building.
    if (started || starting) return;
    FileManager::startup();
    ZNReport::warning("%s: had to startup FileManager. ZN startup code needs to be re-designed!\n", where);
}

bool endsWithSeparator(const std::string& path) { return !path.empty() && path.back() == FileManager::pathSeparator; }

// Clamped to INT_MAX, and 0 when the stream cannot be examined.
int fileSize(FILE* stream) {
    platform::FileStatus status = platform::StatusOf(stream);
    if (!status.exists) return 0;
    return status.size > uint64_t(INT_MAX) ? INT_MAX : int(status.size);
}

// fopen on a folder succeeds for reading on this system; a folder is never a file here.
// A file opened for writing is never reached through a link planted at its name.
FILE* openFile(const std::string& path, const char* mode) {
    FILE* stream = platform::OpenStream(path, mode);
    // A stream on a folder is closed and reported as no file.
    if (stream && platform::StatusOf(stream).isDirectory) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// Matches the name given to open, ignoring case, across open and closed entries alike; the first
// match wins.
FileManager::OpenFile* findByName(const std::string& name) {
    for (auto& entry : files)
        if (strcasecmp(entry.givenName.c_str(), name.c_str()) == 0) return &entry;
    return nullptr;
}

// Only open entries match.
FileManager::OpenFile* findOpenByHandle(FILE* stream) {
    for (auto& entry : files)
        if (entry.isOpen && entry.handle == stream) return &entry;
    return nullptr;
}

// Records a newly opened stream, ending the run when a name or the mode is over its limit. The
// size is measured now, so a file opened with "wb" records 0.
void addFile(const std::string& given, const std::string& actual, const char* mode, FILE* stream) {
    if (given.size() >= SearchPathInfo::MAX_PATH_LENGTH * 2)
        ZNReport::fatal("FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. ZN startup code needs to be re-designed so we can allocate memory here!\n");
    if (actual.size() > SearchPathInfo::MAX_PATH_LENGTH * 2)
        ZNReport::fatal("FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. ZN startup code needs to be re-designed so we can allocate memory here!\n");
    if (std::strlen(mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH)
        ZNReport::fatal("FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. ZN startup code needs to be re-designed so we can allocate memory here!\n");
    FileManager::OpenFile entry;
    entry.givenName = given;
    entry.actualName = actual;
    entry.accessMode = mode;
    entry.handle = stream;
    entry.isOpen = true;
    entry.timesOpened = 1;
    entry.size = fileSize(stream);
    files.push_back(entry);
    ZNReport::message("FileManager::addOpenFile: file '%s' added to list. size is %d.\n", given.c_str(), entry.size);
    // The check follows the push, and the table never shrinks during a run, so opening
    // MAX_OPEN_FILES distinct names ends the run.
    if (files.size() >= size_t(FileManager::MAX_OPEN_FILES))
        ZNReport::fatal("FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. ZN startup code needs to be re-designed so we can allocate memory here!\n");
}

// A name opened before is opened again from its recorded full path. Returns whether the
// name was known; the stream is none when the reopening failed.
bool reopenKnown(const char* where, const std::string& name, const char* mode, FILE*& stream) {
    // Cleared so that an unknown name, or a failed reopen, gives no stream.
    stream = nullptr;
    FileManager::OpenFile* entry = findByName(name);
    if (entry) {
        // An entry that is still open is closed first, so its old stream is not lost when the
        // handle is replaced.
        if (entry->isOpen) {
            ZNReport::warning("%s: file '%s' currently open. closing.\n", where, name.c_str());
            FileManager::close(entry->handle);
        }
        if (std::strlen(mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH)
            ZNReport::fatal("FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. ZN startup code needs to be re-designed so we can allocate memory here!\n");
        // Reopened from the recorded path without searching again. A name stays bound to the file
        // first found, even when opened later with another mode, so a write after a read goes to
        // that same file.
        stream = openFile(entry->actualName, mode);
        if (stream) {
            entry->handle = stream;
            entry->size = fileSize(stream);
            entry->isOpen = true;
            entry->accessMode = mode;
            entry->timesOpened += 1;
            ZNReport::message("%s: file '%s' now open %d times.\n", where, name.c_str(), entry->timesOpened);
        } else {
            // The file went away (or the mode cannot apply) since it was first opened: the
            // caller gets none, as for any missing file, instead of the process ending.
            ZNReport::error("%s: file '%s' was opened before, but cannot be opened again. check for illegal access mode.\n",
                            where, name.c_str());
        }
    }
    ZNReport::message("%s: finished searching list of opened files.\n", where);
    if (stream) {
        ZNReport::message("%s: seeking to start of file.\n", where);
        // Every stream returned from here starts at offset 0.
        std::fseek(stream, 0, SEEK_SET);
    }
    // True even when the reopen failed, so the caller returns no stream instead of searching the
    // paths.
    return entry != nullptr;
}

// The path below base whose components equal those of name without regard to case; an
// exact component is preferred, else the first match in byte order (directory order is
// arbitrary, and the choice must not change from run to run).
std::optional<std::string> findIgnoringCase(const std::string& base, const std::string& name) {
    // base is expected to end in a separator, as search paths do. Writing the separator as '/',
    // take base "g/" and name "Data/MAP.mul" where only "g/data/map.mul" exists. "g/Data" is
    // missing, so "g/" is listed and "data" is chosen, giving "g/data/". Then "map.mul" is found
    // the same way.
    std::string current = base;
    size_t pos = 0;
    // The <= lets a name that ends in a separator reach an empty last component. The walk then
    // ends on a folder, which the final check rejects.
    while (pos <= name.size()) {
        size_t end = name.find(FileManager::pathSeparator, pos);
        if (end == std::string::npos) end = name.size();
        std::string component = name.substr(pos, end - pos);
        bool last = end == name.size();
        pos = end + 1;
        // Empty and "." components, such as those from doubled separators, are skipped.
        if (component.empty() || component == ".") {
            if (last) break;
            continue;
        }
        std::string exact = current + component;
        if (platform::PathExists(exact)) {
            current = exact;
        } else {
            std::vector<std::string> names;
            // An empty base lists the working folder; a folder that cannot be listed means not
            // found.
            if (!platform::ListDirectory(current.empty() ? "." : current, names)) return std::nullopt;
            std::string best;
            for (auto& item : names)
                if (strcasecmp(item.c_str(), component.c_str()) == 0 && (best.empty() || best > item)) best = item;
            if (best.empty()) return std::nullopt;
            current += best;
        }
        if (!last) current += FileManager::pathSeparator;
        else break;
    }
    platform::FileStatus status = platform::StatusOf(current);
    // Only an existing file counts, never a folder.
    if (!status.exists || status.isDirectory) return std::nullopt;
    return current;
}

void logSearchPaths(const char* heading) {
    ZNReport::message("%s", heading);
    for (auto& path : paths) ZNReport::message(" %s\n", path.c_str());
}

// The install's own folders: without them nothing can be found, so one that cannot be
// added ends the start-up.
void addInstallPath(const std::string& path) {
    if (!FileManager::addSearchPath(path))
        ZNReport::fatal("FileManager::startup: the install folder '%.64s...' cannot be a search path.\n", path.c_str());
}

}  // namespace

// Turns every backslash into pathSeparator and changes nothing else.
std::string FileManager::normalizeSeparators(std::string name) {
    for (char& c : name)
        if (c == '\\') c = pathSeparator;
    return name;
}

// Resets all state, then adds search paths in this order: the install folder, the CD's client
// folder when set, the install folder's tutorial, then the CD's tutorial. open tries them in that
// order.
void FileManager::startup() {
    ZNReport::message("FileManager::startup: starting...\n");
    // A second call only logs.
    if (started) return;
    hdPath.clear();
    cdPath.clear();
    paths.clear();
    files.clear();
    // Set before the first addSearchPath, which would otherwise start the manager again.
    starting = true;

    auto& settings = platform::GetSettings();
    auto exePath = settings.Get("ExePath");
    if (!exePath)
        ZNReport::fatal("Velmar Online does not appear to be installed correctly on your system. Please re-install ZN by running the setup.exe program located on your ZN CD-ROM\n");
    std::string hd = normalizeSeparators(*exePath);
    size_t cut = hd.rfind(pathSeparator);
    // The install folder is ExePath up to and including its last separator, so "X/zn.exe" gives
    // "X/". A path with no separator gives an empty folder, which ends the run.
    hd = cut == std::string::npos ? std::string() : hd.substr(0, cut + 1);
    if (hd.empty()) ZNReport::fatal("FileManager::setHDPath: HDPath not set\n");
    hdPath = hd;
    hdSet = true;
    ZNReport::message("FileManager::setHDPath: set HDPath to '%s'\n", hdPath.c_str());
    addInstallPath(hdPath);

    std::string cd = normalizeSeparators(settings.Get("InstCDPath").value_or(""));
    if (!cd.empty()) {
        // Both "X" and "X/" become "X/client/".
        if (!endsWithSeparator(cd)) cd += pathSeparator;
        cd += "client";
        cd += pathSeparator;
        if (cd.size() >= MAX_CD_PATH_LENGTH) ZNReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
    }
    cdPath = cd;
    // Marked set even when empty, so getCDPath does not end the run; only get_CDpath treats an
    // empty CD path as fatal.
    cdSet = true;
    if (cdPath.empty()) {
        ZNReport::error("FileManager::setCDPath: CDPath not set\n");
    } else {
        ZNReport::message("FileManager::setCDPath: set CDPath to '%s'\n", cdPath.c_str());
        addInstallPath(cdPath);
    }

    addInstallPath(hdPath + "tutorial" + pathSeparator);
    // Without a CD path its tutorial folder would be a path relative to the working folder.
    if (!cdPath.empty()) addInstallPath(cdPath + "tutorial" + pathSeparator);

    logSearchPaths("FileManager::startup: search paths are:\n");
    starting = false;
    started = true;
}

// Closes every stream still open and forgets all state, so startup can run again.
void FileManager::shutdown() {
    ZNReport::message("FileManager::shutdown: stopping...\n");
    if (!started) return;
    reportOpenFiles();
    for (auto& entry : files)
        if (entry.isOpen && entry.handle) std::fclose(entry.handle);
    hdPath.clear();
    cdPath.clear();
    hdSet = cdSet = false;
    paths.clear();
    files.clear();
    started = false;
    ZNReport::message("FileManager::shutdown: stopped.\n");
}

bool FileManager::isStarted() { return started; }

// Normalises separators and adds one at the end. An empty path stays empty, so names on it are
// tried as given, relative to the working folder. Returns false when the path is too long or the
// list is full. A path already listed returns true and is not added twice.
bool FileManager::addSearchPath(const std::string& newPath) {
    ensureStarted("FileManager::addSearchPath");
    std::string path = normalizeSeparators(newPath);
    if (!path.empty() && !endsWithSeparator(path)) path += pathSeparator;
    // The limits stay, but a configured path beyond them is only reported and left out:
    // a configuration file never ends the start-up.
    if (path.size() >= SearchPathInfo::MAX_PATH_LENGTH) {
        ZNReport::error("FileManager::addSearchPath: the path '%.64s...' has %zu characters, more than %zu; it is not "
                        "added.\n",
                        path.c_str(), path.size(), SearchPathInfo::MAX_PATH_LENGTH - 1);
        return false;
    }
    for (auto& known : paths) {
        if (known == path) {
            ZNReport::message("FileManager::addSearchPath: '%s' is already a search path.\n", path.c_str());
            return true;
        }
    }
    if (paths.size() >= size_t(MAX_SEARCH_PATHS)) {
        ZNReport::error("FileManager::addSearchPath: there are already %d search paths; '%s' is not added.\n",
                        MAX_SEARCH_PATHS, path.c_str());
        return false;
    }
    paths.push_back(path);
    logSearchPaths("FileManager::addSearchPath: search paths are:\n");
    return true;
}

const std::vector<std::string>& FileManager::searchPaths() { return paths; }

const std::string& FileManager::getHDPath() {
    ensureStarted("FileManager::getHDPath");
    if (!hdSet) ZNReport::fatal("FileManager::getHDPath: HDPath is not set. maybe you have not called FileManager::startup?\n");
    return hdPath;
}

const std::string& FileManager::getCDPath() {
    ensureStarted("FileManager::getCDPath");
    if (!cdSet) ZNReport::fatal("FileManager::getCDPath: CDPath is not set. maybe you have not called FileManager::startup?\n");
    return cdPath;
}

// Opens a name in three steps. It reopens the name when it was opened before, then tries it as
// given on each search path in order, then tries it on each path ignoring case. The first stream
// found is recorded and returned, or null. A new file opened for writing is created on the first
// path whose folder lets it open.
FILE* FileManager::open(const std::string& givenName, const char* mode) {
    ensureStarted("FileManager::open");
    std::string name = normalizeSeparators(givenName);
    ZNReport::message("FileManager::open: begin. filename='%s'\n", name.c_str());
    FILE* stream = nullptr;
    if (reopenKnown("FileManager::open", name, mode, stream)) return stream;

    ZNReport::message("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
    for (auto& path : paths) {
        std::string full = path + name;
        ZNReport::message("FileManager::open: trying to open '%s' with mode '%s'.\n", full.c_str(), mode);
        stream = openFile(full, mode);
        if (!stream) continue;
        addFile(name, full, mode, stream);
        ZNReport::message("FileManager::open: opened '%s' with mode '%s'.\n", full.c_str(), mode);
        ZNReport::message("FileManager::open: seeking to start of file.\n");
        std::fseek(stream, 0, SEEK_SET);
        return stream;
    }

    ZNReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n",
                      name.c_str(), mode);
    ZNReport::warning("FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n", name.c_str());
    // This pass finds only files that already exist, so it never creates one.
    for (auto& path : paths) {
        auto actual = findIgnoringCase(path, name);
        if (!actual) continue;
        stream = openFile(*actual, mode);
        if (!stream) continue;
        addFile(name, *actual, mode, stream);
        ZNReport::message("FileManager::open: opened '%s' with mode '%s'.\n", actual->c_str(), mode);
        return stream;
    }
    ZNReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths, even by ignoring case.\n",
                      name.c_str(), mode);
    return nullptr;
}

// A case-insensitive lookup in one folder that neither opens anything nor touches the table.
std::optional<std::string> FileManager::findInFolder(const std::string& folder, const std::string& name) {
    return findIgnoringCase(normalizeSeparators(folder), normalizeSeparators(name));
}

// Opens the path as given, relative to the working folder when it is relative, and records it
// under that same path. It shares the table with open, so a later call reopens it by name.
FILE* FileManager::openAbsolute(const std::string& givenPath, const char* mode) {
    ensureStarted("FileManager::openAbsolute");
    std::string path = normalizeSeparators(givenPath);
    ZNReport::message("FileManager::openAbsolute: begin. filename='%s'\n", path.c_str());
    FILE* stream = nullptr;
    if (reopenKnown("FileManager::openAbsolute", path, mode, stream)) return stream;

    ZNReport::message("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
    ZNReport::message("FileManager::openAbsolute: trying to open '%s' with mode '%s'.\n", path.c_str(), mode);
    stream = openFile(path, mode);
    if (!stream) {
        ZNReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", path.c_str());
        return nullptr;
    }
    addFile(path, path, mode, stream);
    ZNReport::message("FileManager::openAbsolute: opened '%s' with mode '%s'.\n", path.c_str(), mode);
    ZNReport::message("FileManager::openAbsolute: seeking to start of file.\n");
    std::fseek(stream, 0, SEEK_SET);
    return stream;
}

int FileManager::seek(FILE* stream, long offset, int origin) {
    ensureStarted("FileManager::seek");
    // A null or unknown stream ends the run.
    if (!stream || !findOpenByHandle(stream))
        ZNReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
    return std::fseek(stream, offset, origin);
}

size_t FileManager::read(void* buffer, size_t itemSize, size_t count, FILE* stream) {
    ensureStarted("FileManager::read");
    if (!stream) return 0;
    // An unknown stream is still read, but no read is counted for it.
    for (auto& entry : files)
        if (entry.isOpen && entry.handle == stream) entry.numReads += 1;
    size_t itemsRead = std::fread(buffer, itemSize, count, stream);
    // This also warns on an ordinary short read at the end of the file.
    if (itemsRead < count) ZNReport::warning("FileManager::read: items_read(%d) != count(%d)\n", int(itemsRead), int(count));
    return itemsRead;
}

// Unlike the other operations, it neither starts the manager nor checks the table.
size_t FileManager::write(const void* buffer, size_t itemSize, size_t count, FILE* stream) {
    if (!stream) return 0;
    return std::fwrite(buffer, itemSize, count, stream);
}

void FileManager::close(FILE* stream) {
    ensureStarted("FileManager::close");
    if (!stream) return;
    OpenFile* entry = findOpenByHandle(stream);
    if (!entry) {
        // Not closed here: a stream this table does not know may already be closed.
        ZNReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
        return;
    }
    ZNReport::message("FileManager::close: closing file '%s'.\n", entry->actualName.c_str());
    std::fclose(stream);
    // The entry stays in the table with no handle, ready to be reopened by name.
    entry->handle = nullptr;
    entry->isOpen = false;
}

// Reads a whole file found by open into buffer and returns its size. It returns 0 when the file
// cannot be opened, is empty or cannot be read. The size is the one recorded when the stream was
// opened or reopened, capped at INT_MAX.
int FileManager::load(const std::string& givenName, std::vector<uint8_t>& buffer) {
    ensureStarted("FileManager::load");
    std::string name = normalizeSeparators(givenName);
    FILE* stream = open(name, "rb");
    auto fail = [&]() {
        ZNReport::warning("FileManager::load: failed to load '%s'.\n", name.c_str());
        return 0;
    };
    if (!stream) return fail();
    OpenFile* entry = findByName(name);
    if (!entry) ZNReport::fatal("FileManager::getOpenFileSize: file not found.\n");
    int length = entry->size;
    // An empty file, or one that could not be examined, loads nothing.
    if (length < 1) {
        ZNReport::error("FileManager::load: len=%d.\n", length);
        close(stream);
        return fail();
    }
    if (buffer.empty())
        ZNReport::message("FileManager::load: file '%s'. allocating %d bytes of memory\n", name.c_str(), length);
    // The buffer is resized to the file, whatever it held before.
    buffer.resize(size_t(length));
    size_t loaded = read(buffer.data(), 1, size_t(length), stream);
    if (loaded == 0) {
        close(stream);
        buffer.clear();
        return fail();
    }
    // Reading some bytes but not all ends the run; reading none only fails.
    if (loaded != size_t(length))
        ZNReport::fatal("FileManager::load: file '%s'. loaded(%d) != len(%d)\n", name.c_str(), int(loaded), length);
    close(stream);
    return int(loaded);
}

void FileManager::reportOpenFiles() {
    ZNReport::message("FileManager::reportOpenFiles:\n");
    ZNReport::message(" open timesOpened         size numreads            givenName actualName\n");
    for (auto& entry : files)
        ZNReport::message("%s %11d %12d %8d %20s %s\n", entry.isOpen ? "  yes" : "   no", entry.timesOpened, entry.size,
                          entry.numReads, entry.givenName.c_str(), entry.actualName.c_str());
}

const std::vector<FileManager::OpenFile>& FileManager::openFiles() { return files; }

// Ends the run when there is no CD path; otherwise joins it and the normalised name with one
// separator between them.
std::string CApp::get_CDpath(const std::string& name) {
    std::string path = FileManager::getCDPath();
    if (path.empty()) ZNReport::fatal("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    if (!endsWithSeparator(path)) path += FileManager::pathSeparator;
    return path + FileManager::normalizeSeparators(name);
}
