// Properties over generated formats: the output window's invariants for
// every size, and agreement with the C library's snprintf where the two
// define the same output.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "formatText.h"

namespace {

// Both ends of the distribution are included, hence count - 1. The count is given by hand and must
// match the array: too large reads past its end, and 0 would wrap round.
std::string pick(std::mt19937& rng, const char* const* options, std::size_t count)
{
    return options[std::uniform_int_distribution<std::size_t>(0, count - 1)(rng)];
}

// 0 to most, both included, so upTo(rng, 1) is a coin toss and an index into n items needs n - 1.
int upTo(std::mt19937& rng, int most) { return std::uniform_int_distribution<int>(0, most)(rng); }

// A directive with random flags, width, precision and length modifier.
std::string randomDirective(std::mt19937& rng, char conversion)
{
    // Up to three draws, so flags can repeat or contradict each other, as in "%-0-"; the empty
    // string adds none.
    static const char* const flagChars[] = {"", "-", "+", " ", "#", "0"};
    static const char* const prefixes[] = {"", "", "h", "L"};
    std::string d = "%";
    for (int i = upTo(rng, 3); i > 0; --i) d += pick(rng, flagChars, 6);
    if (upTo(rng, 1)) d += std::to_string(upTo(rng, 40));
    if (upTo(rng, 1)) d += "." + std::to_string(upTo(rng, 30));
    if (conversion != 's' && conversion != 'c' && conversion != 'f') d += pick(rng, prefixes, 4);
    return d + conversion;
}

// Each '%' in a piece is completed within it, so a piece takes no argument and cannot swallow the
// start of the directive that follows.
std::string randomText(std::mt19937& rng)
{
    static const char* const pieces[] = {"", "ab", "%%", " ", "xyz-", "%q", "0x", "\xE9"};
    return pick(rng, pieces, 8);
}

}  // namespace

TEST(FormatProperties, WindowInvariantsHoldForEverySize)
{
    std::mt19937 rng(20261215);
    static const char* const words[] = {"", "a", "hello", "Adventures.In.The.Land"};
    static const char integerConversions[] = "diouxXp";
    for (int round = 0; round < 3000; ++round) {
        // The directives' order d, s, integer, c, f must match the arguments passed in run, since
        // nothing else ties a format to its values.
        std::string format = randomText(rng) + randomDirective(rng, 'd') + randomText(rng) +
                             randomDirective(rng, 's') + randomDirective(rng, integerConversions[upTo(rng, 6)]) +
                             randomDirective(rng, 'c') + randomText(rng) + randomDirective(rng, 'f') + randomText(rng);
        int i = static_cast<int>(rng());
        std::string word = pick(rng, words, 4);
        int u = static_cast<int>(rng());
        // A letter, never 0: a NUL printed by %c would end strlen early and break the length check
        // below.
        int c = 'A' + upTo(rng, 25);
        double f = std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        auto run = [&](char* dest, std::uint32_t size) {
            return formatText(dest, size, format.c_str(), i, word.c_str(), u, c, f);
        };

        char full[1024];
        int length = run(full, sizeof full);
        ASSERT_LT(length, static_cast<int>(sizeof full)) << format;
        ASSERT_EQ(std::strlen(full), static_cast<std::size_t>(length)) << format;

        // Size 0 stores nothing, 1 has room for the NUL alone, length loses the last character and
        // length + 1 just fits.
        for (std::uint32_t size : {0u, 1u, 2u, 5u, static_cast<std::uint32_t>(length),
                                   static_cast<std::uint32_t>(length) + 1, static_cast<std::uint32_t>(upTo(rng, 200))}) {
            char guarded[1100];
            // 0x5A is below 0x80, so it compares equal whether char is signed or not.
            std::memset(guarded, 0x5A, sizeof guarded);
            char* dest = guarded + 16;
            // The result is the uncut length, whatever the size.
            ASSERT_EQ(run(dest, size), length) << format << " size " << size;
            for (int k = 0; k < 16; ++k) ASSERT_EQ(guarded[k], 0x5A) << format;
            // Handled apart because size - 1 below would wrap round at 0.
            if (size == 0) {
                ASSERT_EQ(dest[0], 0x5A) << format;
                continue;
            }
            // With length 12, size 5 keeps 4 characters and puts the NUL at dest[4]; size 20 keeps
            // all 12, with the NUL at dest[12].
            std::size_t stored = std::min<std::size_t>(size - 1, length);
            ASSERT_EQ(std::memcmp(dest, full, stored), 0) << format << " size " << size;
            ASSERT_EQ(dest[stored], '\0') << format << " size " << size;
            // Starts at size, so bytes between the NUL and the end of the window are not checked.
            // The limit reaches the last byte of guarded, as dest begins 16 bytes in.
            for (std::size_t k = size; k + 16 < sizeof guarded; ++k)
                ASSERT_EQ(dest[k], 0x5A) << format << " size " << size << " byte " << k;
        }
    }
}

// Where flags, widths and precisions mean the same in C, the text and the
// result must match snprintf's. Left out: '0' with a precision (C drops the
// zeros, we keep them), '#' on an octal with a precision, and '#' on
// decimal conversions, which C leaves undefined.
TEST(FormatProperties, AgreesWithSnprintfWhereBothDefineTheOutput)
{
    std::mt19937 rng(7);
    static const char conversions[] = "diuxXo";
    static const char* const words[] = {"", "a", "hello", "My First Demo"};
    for (int round = 0; round < 20000; ++round) {
        char conversion = conversions[upTo(rng, 5)];
        // Drawn before the flags, which depend on it, though it is written into the format after
        // them.
        bool hasPrecision = upTo(rng, 1);
        std::string flags;
        for (int k = upTo(rng, 3); k > 0; --k) {
            char flag = "-+ #0"[upTo(rng, 4)];
            if (flag == '0' && hasPrecision) continue;
            if (flag == '#' && (conversion == 'd' || conversion == 'i' || conversion == 'u' ||
                                (conversion == 'o' && hasPrecision)))
                continue;
            flags += flag;
        }
        std::string format = "<%" + flags;
        // A width of 0 reads as one more '0' flag with no width, so it pads nothing even beside a
        // precision.
        if (upTo(rng, 1)) format += std::to_string(upTo(rng, 24));
        if (hasPrecision) format += "." + std::to_string(1 + upTo(rng, 15));
        format += conversion;
        format += ">[%";
        if (upTo(rng, 1)) format += "-";
        if (upTo(rng, 1)) format += std::to_string(upTo(rng, 20));
        if (upTo(rng, 1)) format += "." + std::to_string(upTo(rng, 8));
        format += "s]";

        // The shift varies the magnitude: by 24 it leaves -128 to 127, by 31 only 0 or -1.
        int value = static_cast<int>(rng()) >> upTo(rng, 31);
        const char* word = words[upTo(rng, 3)];
        // One round in four gets 0 to 19 bytes and is often cut. Otherwise 128 holds everything,
        // as the longest output is 48 characters: 24 and 20 for the fields, 4 for the brackets.
        std::uint32_t size = upTo(rng, 3) == 0 ? static_cast<std::uint32_t>(upTo(rng, 20)) : 128;

        char ours[128];
        char theirs[128];
        // Filled with a nonzero byte, so that a missing NUL is not hidden by zeros already there.
        std::memset(ours, 1, sizeof ours);
        std::memset(theirs, 1, sizeof theirs);
        int ourResult = formatText(ours, size, format.c_str(), value, word);
        int theirResult = std::snprintf(theirs, size, format.c_str(), value, word);
        ASSERT_EQ(ourResult, theirResult) << format << " value " << value;
        // At size 0 neither buffer holds a NUL, so there is no string to compare.
        if (size > 0) {
            ASSERT_STREQ(ours, theirs) << format << " value " << value << " size " << size;
        }
    }
}
