// What the format engine and its conversion routines share: the flag bits
// of a directive and the routines' common contract.
//
// Every routine takes the directive's value from args before it stores
// anything (whether or not anything will fit), stores only through the
// output window (pinsertion, room), never stores the NUL, and returns the
// number of characters its field has with unlimited room, padding
// included.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "outputWindow.h"

enum : int {
    FMT_LEFT = 1,   // '-'  left-justify within the width
    FMT_PLUS = 2,   // '+'  always show a sign
    FMT_ZERO = 4,   // '0'  pad with zeros after the sign or marker
    FMT_SPACE = 8,  // ' '  a blank where a '+' would stand
    FMT_ALT = 16,   // '#'  alternate form: 0x, leading octal 0, a point
};

// d i o u x X p
int emitInteger(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
                int precision, char prefix, va_list& args);
// e E f g G
int emitFloat(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
              int precision, char prefix, va_list& args);
// c
int emitChar(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
             int precision, char prefix, va_list& args);
// s
int emitString(char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
               int precision, char prefix, va_list& args);

// Length of text up to its first NUL, at most limit; reads nothing at
// position limit or beyond.
int boundedLength(const char* text, std::uint32_t limit);

// Field lengths are worked out in 64 bits and handed back as an int; a
// field longer than an int can count (only reachable with absurd widths or
// precisions) is reported as INT32_MAX.
inline int clampLength(std::int64_t length)
{
    return length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

// The front of a numeric field: with FMT_ZERO its leader (a sign or a hex
// marker) and then the padding as zeros; otherwise the padding as spaces,
// unless the field is left-justified, and then the leader.
inline void startField(OutputWindow& out, int flags, const char* leader, int leaderLength, std::int64_t padding)
{
    if (flags & FMT_ZERO) {
        out.copy(leader, leaderLength);
        if (!(flags & FMT_LEFT)) out.fill('0', padding);
    } else {
        if (!(flags & FMT_LEFT)) out.fill(' ', padding);
        out.copy(leader, leaderLength);
    }
}

// A text field of `length` characters of `text`: padded on the left with
// spaces (zeros with FMT_ZERO), or on the right with spaces when
// left-justified. Returns the field's length.
inline std::int64_t storeTextField(char*& pinsertion, std::uint32_t& room, const char* text, std::int64_t length,
                                   int flags, std::int64_t width)
{
    std::int64_t padding = width > length ? width - length : 0;
    OutputWindow out{pinsertion, room};
    if (!out.full()) {
        if (!(flags & FMT_LEFT)) out.fill((flags & FMT_ZERO) ? '0' : ' ', padding);
        out.copy(text, length);
        if (flags & FMT_LEFT) out.fill(' ', padding);
    }
    return length + padding;
}

// The back of a field: a left-justified field's padding, as spaces.
inline void endField(OutputWindow& out, int flags, std::int64_t padding)
{
    if (flags & FMT_LEFT) out.fill(' ', padding);
}
