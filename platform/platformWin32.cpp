// Win32 services: the module path, FindFirstFileA/FindNextFileA and
// GetShortPathNameA, called as they are.

#include <windows.h>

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
