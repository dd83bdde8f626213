// Bounded, printf-style text formatting into a fixed-size character array.
//
//   char line[64];
//   formatText(line, sizeof line, "%-8s %-32s", shortName, title);
//
// At most size - 1 characters are stored and a NUL always follows them
// (nothing at all is stored when size is 0). A longer result is cut
// silently; the return value is the length the complete output has, so a
// result of size or more tells the caller the text was cut.
//
// Directives: %[flags][width][.precision][h|l|L]conversion
//   flags       - + space # 0
//   width       digits, or * to take an int from the argument list
//   precision   digits, or * to take an int from the argument list
//   conversions d i o u x X p (integers), f (fixed point; e E g G write
//               only Inf and NaN), c, s, n (store the count so far), %%
// A '%' followed by any other character outputs that character alone.
// No heap memory, no global state; calls may run on several threads.
#pragma once

#include <cstdarg>
#include <cstdint>

int formatText(char* dest, std::uint32_t size, const char* format, ...);
int formatTextV(char* dest, std::uint32_t size, const char* format, va_list args);
