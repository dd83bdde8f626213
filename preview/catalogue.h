// Reading list.txt: one line per catalogued game, its short name (at least
// 8 characters wide), a space, and its title in 32 characters, CR LF.
#pragma once

#include <string>
#include <vector>

struct CatalogueEntry {
    std::string shortName;
    std::string title;
};

// False, with the reason in `error`, when a line is not a catalogue line.
bool parseCatalogue(const std::string& text, std::vector<CatalogueEntry>& entries, std::string& error);

// The picture file hexlist writes for a short name (cut to 15 characters
// as hexlist cuts it).
std::string pictureFileName(const std::string& shortName);

// Whether the device can open the picture file of `shortName`: an 8.3 name
// without its extension, 1 to 8 characters that a FAT short name may hold
// (no spaces, no dots). A catalogue made off a FAT volume lists long names.
bool isDeviceName(const std::string& shortName);

// Whether the device's font can show all of `title`: it has the characters
// ' ' to '~' only.
bool deviceCanShow(const std::string& title);
