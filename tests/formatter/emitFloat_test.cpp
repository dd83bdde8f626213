// %f and the special values under every floating conversion.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "formatCase.h"

namespace {

// Checks the text and the count that formatText gives for doubles, from ordinary fields to
// infinities, NaNs and the ends of the range. with() binds the values of a row and expectFormat
// runs it in a guarded buffer. The first test is a table using mostly the default size; the second
// passes its own sizes, because its results outgrow that default. NaNs with a chosen sign or
// signalling bit are built here from their bit patterns.
double fromBits(std::uint64_t bits)
{
    double value;
    // Copies the representation; a cast would convert the integer's value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

TEST(EmitFloat, Fields)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double negativeNan = fromBits(0xFFF8000000000000ull);
    const double signallingNan = fromBits(0x7FF0000000000001ull);
    // The fourth field counts the whole text even when the size in the fifth cuts it: "%f" of 1.5
    // into 4 bytes stores "1.5" and a NUL but returns 8. %e and %G print nothing for finite values
    // yet must consume their double, or the %d in "%e%d" would not find its 7. Rounding works on
    // 17 digits: 0.125 is an exact half and goes up to 0.13, while 2.675 is held as
    // 2.6749999999999998 and gives 2.67.
    const FormatCase cases[] = {
        {"%f", with(1.5), "1.500000", 8},
        {"%Lf", with(1.5), "1.500000", 8},
        {"%.2f", with(3.14159), "3.14", 4},
        {"%.0f", with(2.7), "3", 1},
        {"%#.0f", with(2.7), "3.0", 3},
        {"%.0f", with(0.3), "0", 1},
        {"%#.0f", with(0.3), "0.", 2},
        {"%.3f", with(0.05), "0.050", 5},
        {"%.2f", with(0.0001), "0.00", 4},
        {"%.2f", with(0.006), "0.01", 4},
        {"%.1f", with(0.96), "1.0", 3},
        {"%f", with(0.0), "0.000000", 8},
        {"%f", with(-0.0), "0.000000", 8},
        {"%8.2f", with(-3.5), "   -3.50", 8},
        {"%08.2f", with(-3.5), "-0003.50", 8},
        {"%-8.2f", with(-3.5), "-3.50   ", 8},
        {"%+.1f", with(2.0), "+2.0", 4},
        {"% .1f", with(2.0), " 2.0", 4},
        {"%+ .1f", with(2.0), " 2.0", 4},
        {"%f", with(inf), "Inf", 3},
        {"%f", with(-inf), "-Inf", 4},
        {"%f", with(nan), "NaN", 3},
        {"%f", with(negativeNan), "NaN", 3},
        {"%f", with(signallingNan), "NaN", 3},
        {"%+f", with(nan), "+NaN", 4},
        {"%6f", with(inf), "   Inf", 6},
        {"%-6f", with(inf), "Inf   ", 6},
        {"%06f", with(-inf), "-00Inf", 6},
        {"%.2f", with(inf), "Inf", 3},
        {"%E", with(inf), "Inf", 3},
        {"% e", with(inf), " Inf", 4},
        {"%e", with(1.5), "", 0},
        {"%G", with(2.0), "", 0},
        {"%f", with(1.5), "1.5", 8, 4},
        {"%8.2f", with(-3.5), "   -", 8, 5},
        {"%f", with(1.5), "", 8, 1},
        {"%e%d", with(1.5, 7), "7", 1},
        // Half up on the 17-digit form, carries into a new digit.
        {"%.2f", with(0.125), "0.13", 4},
        {"%.2f", with(2.675), "2.67", 4},
        {"%.2f", with(9.995), "9.99", 4},
        {"%.1f", with(9.96), "10.0", 4},
        {"%.0f", with(99.5), "100", 3},
        {"%.3f", with(-0.0004), "-0.000", 6},
        {"%*f", with(-9, 1.5), "1.500000", 8},
        {"%.*f", with(-5, 1.5), "1.500000", 8},
        // Beyond 17 significant digits the digits are zeros.
        {"%.0f", with(1152921504606846976.0), "1152921504606847000", 19},
        {"%.0f", with(1e22), "10000000000000000000000", 23},
        {"%.20f", with(0.1), "0.10000000000000001000", 22},
        {"%.3f", with(1e-320), "0.000", 5},
    };
    for (const FormatCase& c : cases) expectFormat(c);
}

TEST(EmitFloat, ExtremeMagnitudesAndPrecisionsStoreWhatTheyCount)
{
    const double largest = std::numeric_limits<double>::max();
    const double smallest = std::numeric_limits<double>::denorm_min();
    // 17 digits and 292 zeros make the 309 places before the point; the point and six decimals
    // bring the count to 316.
    std::string expectedLargest = "17976931348623157" + std::string(292, '0') + ".000000";
    expectFormat({"%f", with(largest), expectedLargest, 316, 1024});

    // The smallest subnormal, 4.94e-324, shows its first digits at place 324.
    std::string expectedSmallest = "0." + std::string(323, '0') + "49406564584124654" + std::string(60, '0');
    // 2 characters for "0." and 400 places: 323 zeros, 17 digits, 60 zeros. The substr cuts
    // nothing at this length.
    expectFormat({"%.400f", with(smallest), expectedSmallest.substr(0, 1023), 402, 1024});

    // Precisions past any digit conversion's reach still give every place.
    int result = formatText(nullptr, 0, "%.1000f", 1.0);
    // With size 0 and no destination the call only counts: "1", the point and 1000 zeros.
    EXPECT_EQ(result, 1002);
    std::string expected = "-1." + std::string(1000, '0');
    expectFormat({"%.1000f", with(-1.0), expected.substr(0, 1023), 1003, 1024});
}
