// libFuzzer target: glyphgen's whole run on arbitrary bytes as font.png.
// A header, when written, has the fixed lines and 39-byte glyph lines (the
// backslash's 8 bytes longer), every LF after a CR and no other CR.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fontStrip.h"

namespace {

std::string stripName, headerName;

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    stripName = "strip-fuzz-" + std::to_string(getpid()) + ".png";
    headerName = "strip-fuzz-" + std::to_string(getpid()) + ".h";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(stripName.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::remove(headerName.c_str());

    int status = generateFontHeader(stripName.c_str(), headerName.c_str());
    std::FILE* header = std::fopen(headerName.c_str(), "rb");
    check((status == 0) == (header != nullptr));
    if (header == nullptr) return 0;

    std::string text;
    for (int c; (c = std::fgetc(header)) != EOF;) text += static_cast<char>(c);
    std::fclose(header);
    std::size_t glyphBytes = text.size() - 279;
    check(text.size() >= 279 && (glyphBytes % 39 == 0 || glyphBytes % 39 == 8));
    check(glyphBytes <= 39 * 94 + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') check(i > 0 && text[i - 1] == '\r');
        if (text[i] == '\r') check(i + 1 < text.size() && text[i + 1] == '\n');
    }
    return 0;
}
