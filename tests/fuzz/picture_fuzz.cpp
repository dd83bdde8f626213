// libFuzzer target: the picture conversion of hexlist on arbitrary file
// bytes. A picture file, when written, holds exactly 512 bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictureFile.h"

namespace {

std::string inputName, outputName;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The conversion reports on standard output; libFuzzer on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    inputName = "picture-fuzz-" + std::to_string(getpid()) + ".png";
    outputName = "picture-fuzz-" + std::to_string(getpid()) + ".sht";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(inputName.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::remove(outputName.c_str());

    convertPicture(inputName.c_str(), outputName.c_str());

    if (std::FILE* out = std::fopen(outputName.c_str(), "rb")) {
        std::fseek(out, 0, SEEK_END);
        long length = std::ftell(out);
        std::fclose(out);
        if (length != pictureBytes) std::abort();
    }
    return 0;
}
