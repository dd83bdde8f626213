// %d %i %o %u %x %X %p: one integer value in base 8, 10 or 16, with its
// sign or hex marker, the zeros its precision asks for and the padding its
// width asks for.

#include <cstdint>

#include "conversions.h"
#include "outputWindow.h"

namespace {

// The value of one directive, as its length modifier and conversion read
// it. Without a modifier, and with 'h' or 'L', a directive takes an int's
// worth; 'l' takes a whole long, and %p the whole pointer, so on 64-bit
// platforms neither is cut to 32 bits.
std::uint64_t takeValue(char conversion, char prefix, bool& negative, va_list& args)
{
    negative = false;
    if (conversion == 'p') return reinterpret_cast<std::uintptr_t>(va_arg(args, void*));

    if (conversion == 'd' || conversion == 'i') {
        std::int64_t value;
        if (prefix == 'h')
            value = static_cast<short>(va_arg(args, int));
        else if (prefix == 'l')
            value = va_arg(args, long);
        else
            value = va_arg(args, int);
        negative = value < 0;
        // The magnitude in unsigned arithmetic, so the most negative value
        // keeps its last digit.
        std::uint64_t bits = static_cast<std::uint64_t>(value);
        return negative ? 0 - bits : bits;
    }

    if (prefix == 'h') return static_cast<unsigned short>(va_arg(args, unsigned));
    if (prefix == 'l') return va_arg(args, unsigned long);
    return va_arg(args, unsigned);
}

}  // namespace

int emitInteger(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
                int precision, char prefix, va_list& args)
{
    bool negative;
    std::uint64_t unumber = takeValue(conversion, prefix, negative, args);
    bool zeroValue = unumber == 0;

    // %p is %#x.
    if (conversion == 'p') {
        conversion = 'x';
        flags |= FMT_ALT;
    }

    // x and X count from 10 on with 'a' or 'A' (char10).
    unsigned base = 10;
    char char10 = 'a';
    if (conversion == 'o') base = 8;
    if (conversion == 'x' || conversion == 'X') {
        base = 16;
        char10 = conversion == 'X' ? 'A' : 'a';
    }

    // The digits, least significant first from the end of numstack, so
    // that they read most significant first from numstack + top. 22
    // entries hold the largest 64-bit value even in octal.
    char numstack[22];
    int top = sizeof numstack;
    if (base == 16) {
        const char* digits = char10 == 'A' ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            numstack[--top] = digits[unumber & 15];
            unumber >>= 4;
        } while (unumber != 0);
    } else if (base == 8) {
        do {
            numstack[--top] = static_cast<char>('0' + (unumber & 7));
            unumber >>= 3;
        } while (unumber != 0);
    } else {
        // Decimal: 32-bit division where the value allows, it is cheaper.
        while (unumber > UINT32_MAX) {
            numstack[--top] = static_cast<char>('0' + unumber % 10);
            unumber /= 10;
        }
        std::uint32_t small = static_cast<std::uint32_t>(unumber);
        do {
            numstack[--top] = static_cast<char>('0' + small % 10);
            small /= 10;
        } while (small != 0);
    }
    std::int64_t digitCount = sizeof numstack - top;

    // %#o: exactly one leading '0', unless the precision already gives
    // leading zeros or asks for none (an explicit 0).
    if (conversion == 'o' && (flags & FMT_ALT) && !zeroValue && precision != 0 &&
        precision <= digitCount)
        precision = static_cast<int>(digitCount + 1);

    char leader[2];
    int leaderLength = 0;
    if ((conversion == 'x' || conversion == 'X') && (flags & FMT_ALT) && !zeroValue) {
        leader[0] = '0';
        leader[1] = conversion;
        leaderLength = 2;
    } else if (conversion == 'd' || conversion == 'i') {
        char sign = negative ? '-' : (flags & FMT_PLUS) ? '+' : (flags & FMT_SPACE) ? ' ' : 0;
        if (sign) leader[leaderLength++] = sign;
    }

    // The precision's zeros are counted, not pushed, so any precision fits.
    std::int64_t precisionZeros = precision > digitCount ? precision - digitCount : 0;
    std::int64_t content = leaderLength + precisionZeros + digitCount;
    std::int64_t padding = width > content ? width - content : 0;
    int fieldLength = clampLength(content + padding);

    OutputWindow out{pinsertion, room};
    if (out.full()) return fieldLength;

    startField(out, flags, leader, leaderLength, padding);
    out.fill('0', precisionZeros);
    out.copy(numstack + top, digitCount);
    endField(out, flags, padding);
    return fieldLength;
}
