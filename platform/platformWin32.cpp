// Win32 services: the module path, FindFirstFileA/FindNextFileA and
// GetShortPathNameA, called as they are.

#include <windows.h>

#include <cstring>

#include "formatText.h"
#include "platform.h"

struct EntryScan {
    HANDLE handle;
    WIN32_FIND_DATAA findData;
};

void executablePath(char* path, std::uint32_t size)
{
    DWORD length = GetModuleFileNameA(nullptr, path, size);
    if (size > 0 && length >= size) path[size - 1] = '\0';
    if (length == 0 && size > 0) path[0] = '\0';
}

namespace {

void take(const WIN32_FIND_DATAA& findData, FoundEntry& entry)
{
    formatText(entry.name, sizeof entry.name, "%s", findData.cFileName);
    entry.isDirectory = (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

EntryScan* findFirstEntry(const char* pattern, FoundEntry& entry)
{
    EntryScan* scan = new EntryScan;
    scan->handle = FindFirstFileA(pattern, &scan->findData);
    if (scan->handle == INVALID_HANDLE_VALUE) {
        delete scan;
        return nullptr;
    }
    take(scan->findData, entry);
    return scan;
}

bool findNextEntry(EntryScan* scan, FoundEntry& entry)
{
    if (!FindNextFileA(scan->handle, &scan->findData)) return false;
    take(scan->findData, entry);
    return true;
}

void closeEntryScan(EntryScan* scan)
{
    FindClose(scan->handle);
    delete scan;
}

bool shortPathOf(const char* path, char* shortPath, std::uint32_t size)
{
    DWORD length = GetShortPathNameA(path, shortPath, size);
    return length != 0 && length < size;
}

bool isProtected(const char* name)
{
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

std::FILE* createTemporaryBeside(const char* target, char* temporaryName, std::uint32_t size)
{
    // GetTempFileNameA creates the file, unique in the target's directory.
    char directory[MAX_PATH];
    const char* slash = std::strrchr(target, '\\');
    const char* other = std::strrchr(target, '/');
    if (other > slash) slash = other;
    if (slash == nullptr)
        formatText(directory, sizeof directory, ".");
    else
        formatText(directory, sizeof directory, "%.*s", static_cast<int>(slash - target), target);
    char name[MAX_PATH];
    if (size < MAX_PATH || GetTempFileNameA(directory, "kiv", 0, name) == 0) return nullptr;
    formatText(temporaryName, size, "%s", name);
    std::FILE* stream = std::fopen(temporaryName, "wb");
    if (stream == nullptr) DeleteFileA(temporaryName);
    return stream;
}

bool replaceFile(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
