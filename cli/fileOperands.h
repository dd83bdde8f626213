// The command line as our programs read it: arguments in UTF-8 on every
// system, and file operands with wildcards expanded where no shell does it.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, as UTF-8 text. On Windows they
// come from the system's wide command line, since the C runtime's argv
// holds only what the ANSI code page can spell, and the console is set to
// show the programs' UTF-8 output.
std::vector<std::string> commandArguments(int argc, char** argv);

// The paths a wildcard pattern names, as a Unix shell expands it: '*' and
// '?' in any component (letters in either case), names that begin with '.'
// only where the pattern's component does too, files only (folders only
// for a component that a separator ends), sorted by their UTF-8 bytes.
// Empty when nothing matches.
std::vector<std::string> expandWildcards(const std::string& pattern);

// Adds the file operands to `files`, in order. On Windows, whose command
// prompt hands patterns over as they were typed, an operand with '*' or '?'
// that is not itself a name that exists becomes the files it matches; one
// that matches nothing is reported ("ERROR: <pattern>: no file matches")
// and left out, and the result is false. Elsewhere the shell has expanded
// them already and every operand is taken as it is.
bool expandFileOperands(const std::vector<std::string>& operands, std::vector<std::string>& files);
