// %f in fixed-point notation; infinities and NaNs as "Inf" and "NaN" under
// every floating conversion. e, E, g and G have no notation of their own:
// a finite value gives them an empty field.

#include <cstring>

#include "conversions.h"
#include "fixedDigits.h"
#include "outputWindow.h"

namespace {

// Digits [from, from + length) of the string that `d` describes: the kept
// digits, then as many zeros as are asked for.
void copyDigits(OutputWindow& out, const FixedDigits& d, std::int64_t from, std::int64_t length)
{
    std::int64_t kept = d.count - from;
    if (kept > length) kept = length;
    if (kept > 0) {
        out.copy(d.digits + from, kept);
    } else {
        kept = 0;
    }
    out.fill('0', length - kept);
}

}  // namespace

int emitFloat(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
              int precision, char, va_list& args)
{
    double value = va_arg(args, double);

    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool special = ((bits >> 52) & 0x7FF) == 0x7FF;
    bool isNan = special && (bits & ((std::uint64_t{1} << 52) - 1)) != 0;

    if (!special && conversion != 'f') return 0;

    FixedDigits d{};
    int places = precision < 0 ? 6 : precision;
    int sign;
    if (special) {
        sign = !isNan && value < 0.0;  // a NaN never shows a '-'
    } else {
        fixedDigits(value, places, d);
        sign = d.sign;
    }

    // A space wins over a '+' here (unlike the integer conversion).
    char signChar = sign ? '-' : (flags & FMT_SPACE) ? ' ' : (flags & FMT_PLUS) ? '+' : 0;

    bool point = places > 0 || (flags & FMT_ALT);
    std::int64_t body;
    if (special)
        body = 3;
    else if (d.dec > 0)
        body = std::int64_t{d.dec} + point + (places == 0 && (flags & FMT_ALT)) + places;
    else
        body = std::int64_t{1} + point + places;

    std::int64_t content = (signChar ? 1 : 0) + body;
    std::int64_t padding = width > content ? width - content : 0;
    int fieldLength = clampLength(content + padding);

    OutputWindow out{pinsertion, room};
    if (out.full()) return fieldLength;

    startField(out, flags, &signChar, signChar ? 1 : 0, padding);

    if (special) {
        out.copy(isNan ? "NaN" : "Inf", 3);
    } else if (d.dec > 0) {
        copyDigits(out, d, 0, d.dec);
        if (point) out.put('.');
        if (places == 0 && (flags & FMT_ALT)) out.put('0');
        copyDigits(out, d, d.dec, places);
    } else {
        out.put('0');
        if (point) out.put('.');
        // -dec zeros stand between the point and the first digit; a value
        // that rounds to zero shows only the zeros.
        std::int64_t zeros = -std::int64_t{d.dec};
        if (zeros > places) zeros = places;
        out.fill('0', zeros);
        copyDigits(out, d, 0, places - zeros);
    }

    endField(out, flags, padding);
    return fieldLength;
}
