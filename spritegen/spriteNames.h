// The C names of the arrays: a file's stem made a valid identifier
// ("Player Ship.png" gives player_ship), or a name given with --name.
#pragma once

#include <string>

// The stem of `path` as an identifier: lower-case letters, digits and
// single underscores for every run of anything else (also letters outside
// ASCII), none at either end, an underscore before a leading digit. Empty
// when nothing of the stem is left.
std::string identifierFromPath(const std::string& path);

// Why `name` cannot name an array (empty when it can): it is no C
// identifier, a keyword of C or C++, reserved to the compiler, or a name the
// header itself uses.
std::string nameProblem(const std::string& name);

// The name's upper-case form, the stem of its #defines.
std::string macroName(const std::string& name);
