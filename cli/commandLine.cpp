#include "commandLine.h"

#include <cstdio>

#include "kivVersion.h"

int printHelp(const char* usage)
{
    std::fputs(usage, stdout);
    return 0;
}

int printVersion(const char* program)
{
    std::printf("%s %s\n", program, KIV_VERSION);
    return 0;
}

int badCommandLine(const char* problem, const char* usage)
{
    std::printf("ERROR: %s\n", problem);
    std::fputs(usage, stdout);
    return badCommandLineStatus;
}
