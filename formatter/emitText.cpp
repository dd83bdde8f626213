// The text conversions that live beside the engine: %c and %s.

#include <climits>
#include <cstring>

#include "conversions.h"
#include "outputWindow.h"

int boundedLength(const char* text, std::uint32_t limit)
{
    // memchr reads no further than the NUL it finds or the limit.
    if (limit == 0) return 0;
    const void* nul = std::memchr(text, '\0', limit);
    return clampLength(nul ? static_cast<const char*>(nul) - text : std::int64_t{limit});
}

int emitChar(char*& pinsertion, std::uint32_t& room, char, int, int, int, char, va_list& args)
{
    // The character is never padded; a zero value stores a zero byte.
    char c = static_cast<char>(va_arg(args, int));
    OutputWindow{pinsertion, room}.put(c);
    return 1;
}

int emitString(char*& pinsertion, std::uint32_t& room, char, int flags, int width, int precision,
               char, va_list& args)
{
    const char* text = va_arg(args, const char*);
    if (text == nullptr) text = "(null)";

    std::int64_t fieldWidth = width;
    if (fieldWidth < 0) {
        fieldWidth = -fieldWidth;
        flags |= FMT_LEFT;
    }
    std::int64_t length = precision < 0 ? static_cast<std::int64_t>(std::strlen(text))
                                        : boundedLength(text, static_cast<std::uint32_t>(precision));
    return clampLength(storeTextField(pinsertion, room, text, length, flags, fieldWidth));
}
