#include "outputFile.h"

#include "platform.h"

bool beginOutput(OutputFile& file, const char* target)
{
    file.target = target;
    file.stream = nullptr;
    if (isProtected(target)) return false;
    file.stream = createTemporaryBeside(target, file.temporaryName, sizeof file.temporaryName);
    return file.stream != nullptr;
}

bool finishOutput(OutputFile& file)
{
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (written && closed && replaceFile(file.temporaryName, file.target)) return true;
    std::remove(file.temporaryName);
    return false;
}
