// Exact decimal expansion of a double with a fixed-size big integer, then
// the two half-up roundings described in fixedDigits.h.

#include "fixedDigits.h"

#include <cstring>

namespace {

// A non-negative integer in base 10^9, least significant limb first. The
// largest one needed is the mantissa times 5^1074 (767 decimal digits) for
// the smallest doubles.
struct BigDecimal {
    static constexpr std::uint32_t limbBase = 1000000000;
    std::uint32_t limb[90];
    int used;

    explicit BigDecimal(std::uint64_t value) : used(0)
    {
        do {
            limb[used++] = static_cast<std::uint32_t>(value % limbBase);
            value /= limbBase;
        } while (value != 0);
    }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<std::uint32_t>(product % limbBase);
            carry = product / limbBase;
        }
        while (carry != 0) {
            limb[used++] = static_cast<std::uint32_t>(carry % limbBase);
            carry /= limbBase;
        }
    }

    // Multiplies by base^exponent in steps of base^chunk (which must fit
    // below 2^32 so that a step cannot overflow 64 bits).
    void multiplyPower(std::uint32_t base, int exponent, int chunk)
    {
        std::uint32_t step = 1;
        for (int i = 0; i < chunk; ++i) step *= base;
        for (; exponent >= chunk; exponent -= chunk) multiply(step);
        std::uint32_t rest = 1;
        for (int i = 0; i < exponent; ++i) rest *= base;
        if (rest != 1) multiply(rest);
    }

    // The number of decimal digits, and its leading `want` digits as
    // characters (padded with '0' when it has fewer).
    int leadingDigits(char* out, int want) const
    {
        char topDigits[10];
        int topLength = 0;
        for (std::uint32_t v = limb[used - 1]; v != 0 || topLength == 0; v /= 10)
            topDigits[topLength++] = static_cast<char>('0' + v % 10);

        int written = 0;
        while (topLength > 0 && written < want) out[written++] = topDigits[--topLength];
        for (int i = used - 2; i >= 0 && written < want; --i) {
            char group[9];
            std::uint32_t v = limb[i];
            for (int k = 8; k >= 0; --k, v /= 10) group[k] = static_cast<char>('0' + v % 10);
            for (int k = 0; k < 9 && written < want; ++k) out[written++] = group[k];
        }
        while (written < want) out[written++] = '0';

        int top = 0;
        for (std::uint32_t v = limb[used - 1]; v != 0; v /= 10) ++top;
        return top + 9 * (used - 1);
    }
};

// Rounds digits[0, length) up by one unit in the last place. Returns true
// when the carry runs out of the first digit (all nines became zeros).
bool roundUp(char* digits, int length)
{
    for (int i = length - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

}  // namespace

void fixedDigits(double value, int places, FixedDigits& out)
{
    out.sign = value < 0.0;
    out.count = 0;
    out.dec = 0;
    if (value == 0.0) return;

    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    int exponentBits = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent;
    if (exponentBits == 0) {
        exponent = -1074;  // subnormal
    } else {
        mantissa |= std::uint64_t{1} << 52;
        exponent = exponentBits - 1075;
    }

    // value = mantissa * 2^exponent = big / 10^shift, exactly.
    BigDecimal big(mantissa);
    int shift = 0;
    if (exponent >= 0) {
        big.multiplyPower(2, exponent, 29);
    } else {
        big.multiplyPower(5, -exponent, 13);
        shift = -exponent;
    }

    // The 17-significant-digit form, rounded half up from the 18th digit.
    char sig[18];
    int dec = big.leadingDigits(sig, 18) - shift;
    if (sig[17] >= '5' && roundUp(sig, 17)) {
        sig[0] = '1';
        ++dec;
    }

    // Then half up at the requested place: keep dec + places digits.
    std::int64_t keep = std::int64_t{dec} + places;
    out.dec = dec;
    if (keep < 0) return;  // rounds to zero: no digits
    if (keep >= 17) {
        std::memcpy(out.digits, sig, 17);
        out.count = 17;
        return;
    }
    int k = static_cast<int>(keep);
    std::memcpy(out.digits, sig, k);
    out.count = k;
    if (sig[k] >= '5' && roundUp(out.digits, k)) {
        // A carry out of the first digit: 9.96 -> 10.0. The string becomes
        // a 1 followed by zeros, one digit longer.
        out.digits[0] = '1';
        if (k > 0) out.digits[k] = '0';
        out.count = k + 1;
        out.dec = dec + 1;
    }
}
