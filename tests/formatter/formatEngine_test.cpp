// The engine: literal text, the directive parser, the cut rule, %c, %s, %n.

#include <cstdint>

#include "conversions.h"
#include "formatCase.h"

TEST(FormatEngine, DirectivesAndCuts)
{
    const FormatCase cases[] = {
        {"abc", with(), "abc", 3, 8},
        {"abcdef", with(), "abc", 6, 4},
        {"abc", with(), "ab", 3, 3},
        {"abc", with(), "", 3, 1},
        {"abc", with(), "", 3, 0},
        {"50%%", with(), "50%", 3, 16},
        {"100%", with(), "100", 3, 16},
        {"ab%-5", with(), "ab", 2, 16},
        {"%y", with(), "y", 1, 16},
        {"%q%d", with(3), "q3", 2, 16},
        {"%-q%d", with(3), "3", 1, 16},
        {"%5%d", with(7), "    7", 5, 16},
        {"[%5s]", with("ab"), "[   ab]", 7, 16},
        {"[%-5s]", with("ab"), "[ab   ]", 7, 16},
        {"[%05s]", with("ab"), "[000ab]", 7, 16},
        {"[%-05s]", with("ab"), "[ab   ]", 7, 16},
        {"[%.2s]", with("abcd"), "[ab]", 4, 16},
        {"[%.s]", with("abcd"), "[]", 2, 16},
        {"[%*s]", with(4, "ab"), "[  ab]", 6, 16},
        {"[%*s]", with(-4, "ab"), "[ab  ]", 6, 16},
        {"[%.*s]", with(-1, "abcd"), "[abcd]", 6, 16},
        {"[%5c]", with('x'), "[x]", 3, 16},
        {"%-8s %-32s", with("game", "game"), "game     game                            ", 41, 64},
        {"%-8s.", with("game"), "game ", 9, 6},
        {"%s", with("hello"), "hello", 5, 6},
        {"%s", with("hello"), "hell", 5, 5},
        {"%s%c%s", with("abc", 'x', "yz"), "abc", 6, 4},
        // Later directives get their own values even when nothing fits.
        {"%s%c%s", with("abc", 'x', "yz"), "abcxyz", 6, 16},
        {"%c|%d", with(0, 5), std::string("\0|5", 3), 3},
        {"%5*d", with(7), "    7", 5},
        {"%lld", with(42L), "42", 2},
        {"%ld|%Ld|%d", with(-1L, 2, 3), "-1|2|3", 6},
        {"%\xE9", with(), "\xE9", 1},
        {"%10s|%d", with("ab", 9), "        a", 12, 10},
        {"%s", with(static_cast<const char*>(nullptr)), "(null)", 6},
        // Digits after a '*' keep the argument marker.
        {"[%*3s]", with(4, "ab"), "[  ab]", 6},
        {"[%-*s]", with(4, "ab"), "[ab  ]", 6},
    };
    for (const FormatCase& c : cases) expectFormat(c);
}

TEST(FormatEngine, CountDirectiveStoresTheFullCountSoFar)
{
    struct Row {
        const char* format;
        std::uint32_t size;
        const char* stored;
    } rows[] = {{"ab%ncd", 16, "abcd"}, {"ab%ncd", 2, "a"}, {"ab%hncd", 16, "abcd"}, {"ab%lncd", 16, "abcd"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        char dest[16];
        std::int32_t count = -1;
        EXPECT_EQ(formatText(dest, r.size, r.format, &count), 4);
        EXPECT_EQ(count, 2);
        EXPECT_STREQ(dest, r.stored);
    }

    // A '*' in a %n directive takes its value; the next directive gets its own.
    char dest[16];
    std::int32_t count = -1;
    EXPECT_EQ(formatText(dest, sizeof dest, "xy%*n%d", 5, &count, 7), 3);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(dest, "xy7");
}

TEST(FormatEngine, NoticesLengthsBeyondTheIntRange)
{
    // Widths too large for an int are held at the largest int rather than
    // overflowing; the text is still cut to the destination.
    char dest[8];
    int result = formatText(dest, sizeof dest, "%99999999999d", 1);
    EXPECT_EQ(result, 2147483647);
    EXPECT_STREQ(dest, "       ");
    // A total beyond the int range is reported as the largest int.
    EXPECT_EQ(formatText(dest, sizeof dest, "%2147483647d%2147483647d", 1, 2), 2147483647);
    EXPECT_EQ(formatText(dest, sizeof dest, "ab%*s", 2147483647, "x"), 2147483647);
}

TEST(BoundedLength, StopsAtTheLimitWithoutReadingPastIt)
{
    const char noTerminator[3] = {'a', 'b', 'c'};
    EXPECT_EQ(boundedLength(noTerminator, 3), 3);
    EXPECT_EQ(boundedLength("abc", 10), 3);
    EXPECT_EQ(boundedLength("abc", 0), 0);
    EXPECT_EQ(boundedLength(nullptr, 0), 0);
}
