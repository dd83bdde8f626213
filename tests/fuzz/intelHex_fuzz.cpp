// The HEX reader, on any text: it ends; it agrees with itself with and
// without a flash image; a refusal names a line; and a program it took,
// written out again as records, reads back to the same image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "intelHex.h"

namespace {

constexpr long imageSize = 32768;

std::string records(const std::vector<unsigned char>& image, long end)
{
    std::string text;
    for (long at = 0; at < end; at += 16) {
        const long n = end - at < 16 ? end - at : 16;
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 255));
        char field[16];
        std::snprintf(field, sizeof field, ":%02X%04lX00", static_cast<unsigned>(n), at);
        text += field;
        for (long i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", image[static_cast<std::size_t>(at + i)]);
            text += field;
            sum += image[static_cast<std::size_t>(at + i)];
        }
        std::snprintf(field, sizeof field, "%02X\n", (256 - (sum & 255)) & 255);
        text += field;
    }
    return text + ":00000001FF\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> image;
    const HexCheck plain = checkIntelHex(text), read = checkIntelHex(text, &image, imageSize);
    if (plain.valid != read.valid || plain.line != read.line || plain.programBytes != read.programBytes) std::abort();
    if (image.size() != static_cast<std::size_t>(imageSize)) std::abort();
    if (!read.valid) {
        if (read.line < 1 || read.problem.empty()) std::abort();
        return 0;
    }
    const long end = read.programBytes < imageSize ? read.programBytes : imageSize;
    std::vector<unsigned char> again;
    const HexCheck back = checkIntelHex(records(image, end), &again, imageSize);
    if (!back.valid || again != image) std::abort();
    return 0;
}
