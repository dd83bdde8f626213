/*
 * Fills a temporary file and renames it over the target. Only a beginOutput that returned true may
 * be followed by finishOutput, which uses the stream unchecked.
 */
#include "outputFile.h"

#include "platform.h"

bool beginOutput(OutputFile& file, const char* target)
{
    file.target = target;
    file.stream = nullptr;
    if (isProtected(target)) return false;
    file.stream = createTemporaryBeside(target, file.temporaryName, sizeof file.temporaryName);
    if (file.stream == nullptr) return false;
    std::setvbuf(file.stream, file.buffer, _IOFBF, sizeof file.buffer);
    return true;
}

bool finishOutput(OutputFile& file)
{
    bool written = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    // Closed even after a failed flush, and before the rename.
    bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (written && closed && replaceFile(file.temporaryName, file.target)) return true;
    removeFile(file.temporaryName);
    return false;
}
