// An output file that is complete or not there at all: written under a
// temporary name beside its target and renamed over the target only after
// every byte was written and the file closed without error. On failure
// the temporary is removed and an older file of that name stays as it was.
#pragma once

#include <cstdio>

struct OutputFile {
    std::FILE* stream;          // write the contents here
    const char* target;
    char temporaryName[1100];
    char buffer[4096];          // the stream's, so that none is allocated for it
};

// False when the target cannot be written at all: it is a directory or a
// read-only file, or no temporary can be created beside it.
bool beginOutput(OutputFile& file, const char* target);

// Closes the stream and puts the file in place. False when a write, the
// close or the rename failed.
bool finishOutput(OutputFile& file);
