// A table row for the formatter: a format with its values, the size of the
// destination, the text expected in it and the expected result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "formatText.h"

using FormatCall = std::function<int(char*, std::uint32_t, const char*)>;

// Binds the values of a row: with(42), with("ab", 'x'), with().
template <class... Values>
FormatCall with(Values... values)
{
    return [=](char* dest, std::uint32_t size, const char* format) {
        return formatText(dest, size, format, values...);
    };
}

struct FormatCase {
    const char* format;
    FormatCall call;
    std::string stored;  // what lies before the NUL
    int result;
    std::uint32_t size = 256;
};

// Runs one row in a guarded buffer: the stored text and its NUL, the
// result, and nothing written beyond `size`.
inline void expectFormat(const FormatCase& c)
{
    SCOPED_TRACE(std::string("format \"") + c.format + "\" size " + std::to_string(c.size));
    char buffer[1024];
    std::memset(buffer, 0x5A, sizeof buffer);
    int result = c.call(buffer, c.size, c.format);
    EXPECT_EQ(result, c.result);
    if (c.size == 0) {
        EXPECT_EQ(buffer[0], 0x5A) << "nothing may be stored with size 0";
        return;
    }
    EXPECT_EQ(std::string(buffer, c.stored.size()), c.stored);
    EXPECT_EQ(buffer[c.stored.size()], '\0');
    for (std::size_t i = c.size; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0x5A) << "byte " << i << " lies outside the destination";
}
