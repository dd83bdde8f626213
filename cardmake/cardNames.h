// The names a game gets on a card: its title as the catalogue holds it, and
// an 8.3 name of its own made from the title, upper case, so that the name
// is its own short name on every FAT volume however the file gets there.
#pragma once

#include <set>
#include <string>

// The catalogue holds a title of at most 31 bytes: `title` cut there, at
// the start of a UTF-8 character (bytes that are not UTF-8 where they are).
std::string catalogueTitle(const std::string& title);

// The 8.3 name (without its extension) of a game titled `title`: the ASCII
// letters and digits of the title, upper case, the first 8 ("GAME" when it
// has none); where that is in `taken` (upper case) or is a name no FAT
// volume allows (CON, NUL, COM1...), the next free one of NAME2 to NAME9,
// then NAM10 on, the base cut so the number fits.
std::string shortNameFor(const std::string& title, const std::set<std::string>& taken);

// Upper and lower case of ASCII letters, other bytes as they are.
std::string upperAscii(const std::string& text);
std::string lowerAscii(const std::string& text);

// The catalogue's order: titles compared byte by byte with ASCII letters'
// case ignored, then the names.
bool catalogueBefore(const std::string& titleA, const std::string& nameA, const std::string& titleB,
                     const std::string& nameB);
