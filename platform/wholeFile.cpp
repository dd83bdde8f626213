/*
 * Reads a file block by block, appending each to the string.
 */
#include "wholeFile.h"

#include <cstdio>

#include "platform.h"

bool readWholeFile(const char* name, std::string& bytes)
{
    bytes.clear();
    std::FILE* in = openFile(name, "rb");
    if (in == nullptr) return false;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    // fread returns 0 at the end and on errors alike.
    bool read = !std::ferror(in);
    std::fclose(in);
    return read;
}
