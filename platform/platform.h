// The operating-system services the programs need: the running
// executable's path, the entries of a directory that match a wildcard
// pattern, the short form of a path, opening and replacing files, and the
// console. One implementation per OS (platformWin32.cpp, platformPosix.cpp).
//
// Every name here is UTF-8 text, on every OS: only the implementation knows
// how its OS spells names.
#pragma once

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
constexpr char pathSeparator = '\\';
constexpr const char* joinPathFormat = "%s\\%s";
#else
constexpr char pathSeparator = '/';
constexpr const char* joinPathFormat = "%s/%s";
#endif

// The full path of the running executable, cut to size - 1 characters.
void executablePath(char* path, std::uint32_t size);

// One directory entry: its long name and whether it is a directory.
struct FoundEntry {
    char name[1024];
    bool isDirectory;
};

// An enumeration in progress; what it holds is the platform's.
struct EntryScan;

// Starts enumerating the entries that match `pattern`, a directory and a
// wildcard in its last component ("dir/*.hex"; '*' and '?' are wildcards,
// matched without regard to case). Returns the scan with its first entry
// in `entry`, or nullptr when nothing matches or the directory cannot be
// read.
EntryScan* findFirstEntry(const char* pattern, FoundEntry& entry);
// The next matching entry; false at the end or on an error.
bool findNextEntry(EntryScan* scan, FoundEntry& entry);
void closeEntryScan(EntryScan* scan);

// The short (8.3) form of `path` into `shortPath`. Where the file system
// keeps no short names the path itself is the short form. False when no
// form could be had (shortPath is then unspecified).
bool shortPathOf(const char* path, char* shortPath, std::uint32_t size);

// Replacing output files safely: a file is written under a temporary name
// beside it and renamed over the old one only when complete.

// Whether `name` may not be replaced: it is a directory, or a file marked
// read-only (no write permission for anyone; the read-only attribute on
// Windows).
bool isProtected(const char* name);

// Creates and opens, for binary writing, a new empty file in the directory
// of `target`, and puts its name into `temporaryName`. nullptr on failure.
std::FILE* createTemporaryBeside(const char* target, char* temporaryName, std::uint32_t size);

// Renames `from` over `to`, replacing any file `to` names.
bool replaceFile(const char* from, const char* to);

// Opens the file `name` as std::fopen does.
std::FILE* openFile(const char* name, const char* mode);

// Removes the file `name`; false when it could not be removed.
bool removeFile(const char* name);

// Whether anything (a file, a folder) has the name `name`.
bool pathExists(const char* name);

// Makes the console show the programs' UTF-8 output as text where it has
// a code page of its own (Windows), until the program ends.
void useUtf8Console();
