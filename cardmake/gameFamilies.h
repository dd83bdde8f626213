// Programs of one game: a level pack in several programs, a game in parts.
// Their titles are alike: the same once what numbers the part at the end is
// taken off (a number, a range, a Roman numeral or a single letter, with
// "part", "vol", "level" and the like before it, or all of it in brackets),
// case, spaces and punctuation ignored: "Block Pack 1", "Block Pack (levels
// 41-80)" and "BLOCK PACK II" are one game's. A program of a family whose
// own screen shows no title (one that waits on "load the next game") takes
// the cover of one that does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The name a title's family goes by: its letters and digits, lower case,
// the part's number off its end. Empty where nothing is left.
std::string familyName(const std::string& title);

// For each of `titles`, the others of its family, in order; none for a
// title alone, or one with no family name.
std::vector<std::vector<std::size_t>> gameFamilies(const std::vector<std::string>& titles);
