// Win32 services. Names are UTF-8 everywhere else in the programs; here they
// become UTF-16 for the wide functions (GetModuleFileNameW, FindFirstFileW,
// GetShortPathNameW, _wfopen...), so that a name in any script is found,
// opened and written as it is, whatever the system's ANSI code page.

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "formatText.h"
#include "platform.h"
#include "utf16.h"

struct EntryScan {
    HANDLE handle;
    WIN32_FIND_DATAW findData;
};

void executablePath(char* path, std::uint32_t size)
{
    static wchar_t module[32768];
    DWORD length = GetModuleFileNameW(nullptr, module, sizeof module / sizeof module[0]);
    if (length == 0 || length >= sizeof module / sizeof module[0]) module[0] = L'\0';
    formatText(path, size, "%s", utf8FromWide(module).c_str());
}

namespace {

void take(const WIN32_FIND_DATAW& findData, FoundEntry& entry)
{
    formatText(entry.name, sizeof entry.name, "%s", utf8FromWide(findData.cFileName).c_str());
    entry.isDirectory = (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

EntryScan* findFirstEntry(const char* pattern, FoundEntry& entry)
{
    EntryScan* scan = new EntryScan;
    scan->handle = FindFirstFileW(wideFromUtf8(pattern).c_str(), &scan->findData);
    if (scan->handle == INVALID_HANDLE_VALUE) {
        delete scan;
        return nullptr;
    }
    take(scan->findData, entry);
    return scan;
}

bool findNextEntry(EntryScan* scan, FoundEntry& entry)
{
    if (!FindNextFileW(scan->handle, &scan->findData)) return false;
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
    std::wstring widePath = wideFromUtf8(path);
    DWORD length = GetShortPathNameW(widePath.c_str(), nullptr, 0);
    if (length == 0) return false;
    std::wstring wideShort(length, L'\0');
    length = GetShortPathNameW(widePath.c_str(), &wideShort[0], length);
    if (length == 0 || length >= wideShort.size()) return false;
    wideShort.resize(length);
    return formatText(shortPath, size, "%s", utf8FromWide(wideShort.c_str()).c_str()) < static_cast<int>(size);
}

bool isProtected(const char* name)
{
    DWORD attributes = GetFileAttributesW(wideFromUtf8(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

std::FILE* createTemporaryBeside(const char* target, char* temporaryName, std::uint32_t size)
{
    // GetTempFileNameW creates the file, unique in the target's directory.
    const char* slash = std::strrchr(target, '\\');
    const char* other = std::strrchr(target, '/');
    if (other > slash) slash = other;
    std::wstring directory = slash == nullptr ? L"." : wideFromUtf8(std::string(target, slash - target).c_str());
    if (directory.empty()) directory = L"\\";
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(directory.c_str(), L"kiv", 0, name) == 0) return nullptr;
    if (formatText(temporaryName, size, "%s", utf8FromWide(name).c_str()) >= static_cast<int>(size)) {
        DeleteFileW(name);
        return nullptr;
    }
    std::FILE* stream = _wfopen(name, L"wbN");  // N: no child process inherits it
    if (stream == nullptr) DeleteFileW(name);
    return stream;
}

bool replaceFile(const char* from, const char* to)
{
    return MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::FILE* openFile(const char* name, const char* mode)
{
    // N: a child process (a game's run) inherits none of the files open
    // here, which would keep them from being replaced until it ends.
    return _wfopen(wideFromUtf8(name).c_str(), (wideFromUtf8(mode) + L"N").c_str());
}

bool removeFile(const char* name) { return DeleteFileW(wideFromUtf8(name).c_str()) != 0; }

bool pathExists(const char* name) { return GetFileAttributesW(wideFromUtf8(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

UINT consoleCodePage = 0;

void restoreConsole()
{
    // What is still buffered is UTF-8 too: out before the code page goes back.
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(consoleCodePage);
}

}  // namespace

void useUtf8Console()
{
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsole);
}
