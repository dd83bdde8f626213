// Short (8.3) names on FAT volumes mounted by Linux's vfat driver, which
// keeps them on disk but shows only the long names through readdir.
#pragma once

#include <cstdint>

// Whether a directory record of a FAT volume, with its short name and its
// long name (empty when the entry has none), names the file `wanted`. FAT
// names are compared without regard to case; a file may also be named by
// its short name.
bool fatRecordNames(const char* shortName, const char* longName, const char* wanted);

// Puts the short name of the entry `name` of `directory` into `shortName`.
// False when the directory is not on a vfat mount (the driver refuses the
// request), cannot be read, or has no such entry. Asked for the entries of
// one directory in the order it lists them, it reads that directory about
// once in all (it keeps the last directory open, and remembers a refusal).
bool fatShortName(const char* directory, const char* name, char* shortName, std::uint32_t size);
