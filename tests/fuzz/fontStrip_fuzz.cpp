// libFuzzer target: glyphgen's whole run on arbitrary bytes as font.png.
// A header, when written, has the fixed lines and 39-byte glyph lines (the
// backslash's 8 bytes longer), every LF after a CR and no other CR.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fontStrip.h"
#include "fuzzFiles.h"

namespace {

FuzzFiles files;

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    files = fuzzFiles("strip-fuzz", ".png", ".h");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareRun(files, data, size);
    int status = generateFontHeader(files.input.c_str(), files.output.c_str());
    std::string text;
    bool written = readOutput(files, text);
    check((status == 0) == written);
    if (!written) return 0;

    std::size_t glyphBytes = text.size() - 279;
    check(text.size() >= 279 && (glyphBytes % 39 == 0 || glyphBytes % 39 == 8));
    check(glyphBytes <= 39 * 94 + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') check(i > 0 && text[i - 1] == '\r');
        if (text[i] == '\r') check(i + 1 < text.size() && text[i + 1] == '\n');
    }
    return 0;
}
