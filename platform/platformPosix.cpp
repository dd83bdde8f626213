// POSIX services: /proc/self/exe (Linux) or _NSGetExecutablePath (macOS),
// opendir/readdir with our own case-insensitive wildcard match, and the
// long path as the short form.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "fatNames.h"
#include "formatText.h"
#include "platform.h"
#include "wildcard.h"

struct EntryScan {
    DIR* dir;
    char directory[1024];
    char wildcard[256];
};

void executablePath(char* path, std::uint32_t size)
{
    char found[4096];
    found[0] = '\0';
#ifdef __APPLE__
    std::uint32_t length = sizeof found;
    if (_NSGetExecutablePath(found, &length) != 0) found[0] = '\0';
#else
    ssize_t length = readlink("/proc/self/exe", found, sizeof found - 1);
    found[length < 0 ? 0 : length] = '\0';
#endif
    formatText(path, size, "%s", found);
}

namespace {

bool isDirectory(const EntryScan& scan, const dirent* d)
{
#ifdef DT_DIR
    if (d->d_type == DT_DIR) return true;
    if (d->d_type != DT_UNKNOWN && d->d_type != DT_LNK) return false;
#endif
    char path[1536];
    formatText(path, sizeof path, "%s/%s", scan.directory, d->d_name);
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool readMatching(EntryScan& scan, FoundEntry& entry)
{
    while (const dirent* d = readdir(scan.dir)) {
        if (!matchesWildcard(d->d_name, scan.wildcard)) continue;
        formatText(entry.name, sizeof entry.name, "%s", d->d_name);
        entry.isDirectory = isDirectory(scan, d);
        return true;
    }
    return false;
}

}  // namespace

EntryScan* findFirstEntry(const char* pattern, FoundEntry& entry)
{
    EntryScan* scan = new EntryScan;
    const char* slash = std::strrchr(pattern, '/');
    if (slash == nullptr) {
        formatText(scan->directory, sizeof scan->directory, ".");
        formatText(scan->wildcard, sizeof scan->wildcard, "%s", pattern);
    } else {
        // "/*.hex" names the root directory.
        int length = slash == pattern ? 1 : static_cast<int>(slash - pattern);
        formatText(scan->directory, sizeof scan->directory, "%.*s", length, pattern);
        formatText(scan->wildcard, sizeof scan->wildcard, "%s", slash + 1);
    }
    scan->dir = opendir(scan->directory);
    if (scan->dir == nullptr || !readMatching(*scan, entry)) {
        closeEntryScan(scan);
        return nullptr;
    }
    return scan;
}

bool findNextEntry(EntryScan* scan, FoundEntry& entry) { return readMatching(*scan, entry); }

void closeEntryScan(EntryScan* scan)
{
    if (scan->dir != nullptr) closedir(scan->dir);
    delete scan;
}

// On a FAT volume the last component gets its short name from the disk;
// anywhere else the path is its own short form.
bool shortPathOf(const char* path, char* shortPath, std::uint32_t size)
{
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr && slash[1] != '\0') {
        char directory[1024];
        char shortName[256];
        int directoryLength = slash == path ? 1 : static_cast<int>(slash - path);
        if (formatText(directory, sizeof directory, "%.*s", directoryLength, path) < static_cast<int>(sizeof directory) &&
            fatShortName(directory, slash + 1, shortName, sizeof shortName))
            return formatText(shortPath, size, "%.*s/%s", static_cast<int>(slash - path), path, shortName) <
                   static_cast<int>(size);
    }
    return formatText(shortPath, size, "%s", path) < static_cast<int>(size);
}

bool isProtected(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0) return false;
    return S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::FILE* createTemporaryBeside(const char* target, char* temporaryName, std::uint32_t size)
{
    // "<target>.XXXXXX" with six letters and digits of this process's own,
    // created only if no file has that name ("x": exclusive), with the
    // rights any new file gets: 0666 less the umask.
    static const char symbols[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static const std::uint64_t process = static_cast<std::uint64_t>(getpid()) << 32;
    static std::uint64_t sequence = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t mix = process ^ (++sequence * 0x9E3779B97F4A7C15ull);
        char suffix[7];
        for (int i = 0; i < 6; ++i, mix /= 62) suffix[i] = symbols[mix % 62];
        suffix[6] = '\0';
        if (formatText(temporaryName, size, "%s.%s", target, suffix) >= static_cast<int>(size)) return nullptr;
        std::FILE* stream = std::fopen(temporaryName, "wbxe");  // e: closed in a child process's program
        if (stream != nullptr || errno != EEXIST) return stream;
    }
    return nullptr;
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

// "e": a child process's program (a game's run) inherits none of the files
// open here.
std::FILE* openFile(const char* name, const char* mode) { return std::fopen(name, (std::string(mode) + "e").c_str()); }

bool removeFile(const char* name) { return std::remove(name) == 0; }

bool pathExists(const char* name)
{
    struct stat st;
    return lstat(name, &st) == 0;
}

void useUtf8Console() {}
