// The names the catalogue derives for one .hex entry, each a bounded
// buffer filled through formatText and cut there.
#pragma once

#include <cstdint>

struct EntryNames {
    char shortName[16];    // short name without its extension
    char pngName[64];      // long name with its extension rewritten to png
    char shotName[16];     // picture-file name: shortName.sht
    char displayName[32];  // long name without its extension: the title
    char listLine[64];     // the catalogue line, without its line end
};

// Derives every name of `names` from the entry's long name and the short
// form of its full path, whose last component follows its last
// `separator`.
void deriveNames(const char* longName, const char* shortPath, char separator, EntryNames& names);

// The catalogue line of a short name (without its extension) and a title,
// without its line end, into `line`: the name padded to 8, a space, the
// title padded to 32, cut to the buffer.
void catalogueLine(const char* shortName, const char* title, char* line, std::uint32_t size);
