// %d %i %o %u %x %X %p: signs, markers, precision, padding and cuts.

#include <climits>
#include <cstdint>
#include <string>

#include "formatCase.h"

// Checks how formatText prints integers and pointers: sign and base markers, precision, width,
// length modifiers and cuts at the end of the destination. The first test is a table whose rows
// hold whatever the width of long; the second adds values that need 64 bits, each group run only
// where the type is wide enough.
TEST(EmitInteger, Fields)
{
    const void* address = reinterpret_cast<const void*>(std::uintptr_t{0x1A2B});
    // Typed, because with() deduces its parameter types from the arguments and %p is to receive a
    // const void*.
    const void* null = nullptr;
    // These rows, not C's printf, are the rule: "%.0d" of 0 prints "0" where C prints nothing,
    // "%08.3d" still fills with zeros, and a negative '*' width is dropped instead of aligning
    // left. 'h' keeps the low 16 bits, so 65536 + 171 prints as ab. A cut never changes the
    // result: "%d|%d" of 123456 and 7 in 5 bytes stores "1234" and returns 8.
    const FormatCase cases[] = {
        {"%d", with(0), "0", 1},
        {"%.0d", with(0), "0", 1},
        {"%d", with(-42), "-42", 3},
        {"%d", with(INT_MIN), "-2147483648", 11},
        {"%i", with(INT_MAX), "2147483647", 10},
        {"%+d", with(5), "+5", 2},
        {"% d", with(5), " 5", 2},
        {"%+ d", with(5), "+5", 2},
        {"%+u", with(5), "5", 1},
        {"% x", with(5), "5", 1},
        {"%u", with(-1), "4294967295", 10},
        {"%o", with(-1), "37777777777", 11},
        {"%x", with(255), "ff", 2},
        {"%X", with(255), "FF", 2},
        {"%#x", with(255), "0xff", 4},
        {"%#X", with(255), "0XFF", 4},
        {"%#x", with(0), "0", 1},
        {"%#o", with(8), "010", 3},
        {"%#o", with(0), "0", 1},
        {"%#.0o", with(8), "10", 2},
        {"%#.2o", with(8), "010", 3},
        {"%#.5o", with(8), "00010", 5},
        {"%#.*o", with(-3, 8), "010", 3},
        {"%p", with(address), "0x1a2b", 6},
        {"%p", with(null), "0", 1},
        {"%07p", with(address), "0x01a2b", 7},
        {"%lp", with(address), "0x1a2b", 6},
        {"%hd", with(65535), "-1", 2},
        {"%hu", with(-1), "65535", 5},
        {"%hx", with(65536 + 171), "ab", 2},
        {"%.3d", with(-5), "-005", 4},
        {"%5d", with(42), "   42", 5},
        {"%-5d", with(42), "42   ", 5},
        {"%05d", with(-42), "-0042", 5},
        {"%08.3d", with(5), "00000005", 8},
        {"%#06x", with(255), "0x00ff", 6},
        {"%#8x", with(255), "    0xff", 8},
        {"%-#8x", with(255), "0xff    ", 8},
        {"%-08d", with(42), "42      ", 8},
        {"%02x", with(10), "0a", 2},
        {"%02x", with(0), "00", 2},
        {"%*d", with(-5, 42), "42", 2},
        {"%.*d", with(-3, 42), "42", 2},
        {"%d", with(987), "98", 3, 3},
        {"%+05d", with(42), "+0", 5, 3},
        {"%d", with(7), "", 1, 1},
        {"%d|%d", with(123456, 7), "1234", 8, 5},
        // A precision beyond the digit stack still gives its zeros.
        {"%.30d", with(-7), "-" + std::string(29, '0') + "7", 31},
        {"%.40x", with(255), std::string(38, '0') + "ff", 40},
        {"%.30d", with(7), std::string(15, '0'), 30, 16},
    };
    for (const FormatCase& c : cases) expectFormat(c);
}

TEST(EmitInteger, LongAndPointerTakeTheirWholeWidth)
{
    // Tested apart from the pointer size below, since 64-bit Windows has 8-byte pointers but a
    // 4-byte long.
    if (sizeof(long) == 8) {
        // The magnitude of LONG_MIN does not fit in a long, so plain negation would overflow.
        expectFormat({"%ld", with(LONG_MIN), "-9223372036854775808", 20});
        // 64 bits are 21 groups of three and one bit over: a 1 and 21 sevens, 22 digits.
        expectFormat({"%lo", with(ULONG_MAX), "1777777777777777777777", 22});
        expectFormat({"%#lo", with(ULONG_MAX), "01777777777777777777777", 23});
    }
    // %p of an address above 4 GiB keeps its high digits.
    if (sizeof(void*) == 8) {
        // Cut to 32 bits this would print 0x12345678.
        const void* high = reinterpret_cast<const void*>(std::uintptr_t{0x7fff12345678});
        expectFormat({"%p", with(high), "0x7fff12345678", 14});
    }
    // Without 'l' a directive takes an int even where long is wider.
    expectFormat({"%d|%d", with(-1, 5), "-1|5", 4});
}
