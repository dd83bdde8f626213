// Reading a whole file into memory, by its UTF-8 name.
#pragma once

#include <string>

// False when the file cannot be opened or read; `bytes` then holds what was
// read.
bool readWholeFile(const char* name, std::string& bytes);
