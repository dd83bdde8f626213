// libFuzzer target: the picture conversion of hexlist on arbitrary file
// bytes. A picture file, when written, holds exactly 512 bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzFiles.h"
#include "pictureFile.h"

namespace {

FuzzFiles files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    files = fuzzFiles("picture-fuzz", ".png", ".sht");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareRun(files, data, size);
    convertPicture(files.input.c_str(), files.output.c_str());
    std::string picture;
    if (readOutput(files, picture) && picture.size() != pictureBytes) std::abort();
    return 0;
}
