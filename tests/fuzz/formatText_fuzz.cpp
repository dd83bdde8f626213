// libFuzzer target: formatText with arbitrary formats and sizes.
//
// Input: 2 bytes of destination size, then the format. The oracle is the
// output window's contract: nothing stored outside the destination (the
// destination is a heap block of exactly that size, so AddressSanitizer
// sees any stray byte), the NUL right after the stored text, the result
// equal to the length of the uncut output, and the stored text its prefix.
//
// Arguments: any directive may meet any value, so every integer-class
// argument is the same pointer to a writable, NUL-terminated text (good for
// %s, %p, %n and, read as an int, for %d or '*'), and the doubles sit in
// their own registers. This relies on the x86-64 System V calling
// convention, where every variadic integer slot beyond the registers holds
// that pointer too; the format is cut so that it cannot take more values
// than are passed.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formatText.h"

namespace {

constexpr int slots = 40;
char text[64];

// %n may have written into the text; every run starts from the same one.
void resetText()
{
    std::memset(text, 0, sizeof text);
    std::memcpy(text, "fuzz text", 9);
}

int run(char* dest, std::uint32_t size, const char* format)
{
    resetText();
    char* p = text;
    return formatText(dest, size, format, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p,
                      p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, 1.5, -0.25, 1e300, 3.0, 0.0, -7.5, 2.5,
                      1e-5);
}

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    std::uint32_t destSize = data[0] | (data[1] << 8);
    // A directive takes at most one value per '%' and per '*'.
    std::string format;
    int takes = 0;
    for (std::size_t i = 2; i < size && data[i] != 0; ++i) {
        if (data[i] == '%' || data[i] == '*') ++takes;
        if (takes > slots - 1) break;
        format += static_cast<char>(data[i]);
    }

    char* dest = static_cast<char*>(std::malloc(destSize ? destSize : 1));
    int result = run(dest, destSize, format.c_str());
    check(result >= 0);

    // The uncut output, as far as a megabyte holds it.
    std::uint32_t fullSize = static_cast<std::uint32_t>(result) < (1u << 20) ? result + 1 : (1u << 20);
    char* full = static_cast<char*>(std::malloc(fullSize));
    check(run(full, fullSize, format.c_str()) == result);
    if (static_cast<std::uint32_t>(result) < fullSize) check(std::memchr(full, 0, fullSize) != nullptr);

    if (destSize > 0) {
        std::uint32_t stored = static_cast<std::uint32_t>(result) < destSize - 1 ? result : destSize - 1;
        check(stored < fullSize);
        check(dest[stored] == '\0');
        check(std::memcmp(dest, full, stored) == 0);
    }
    std::free(full);
    std::free(dest);
    return 0;
}
