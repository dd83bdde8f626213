// The format engine: one pass over the format, one character per step,
// driven by a seven-state directive parser. Literal text goes straight to
// the output window; every conversion is handed to its routine.

#include "formatText.h"

#include <climits>
#include <cstring>

#include "conversions.h"
#include "outputWindow.h"

namespace {

// Parser states. Text is the state between directives; the others are the
// positions inside a directive.
enum State : unsigned char {
    Text,            // 0
    DirectiveStart,  // 1  right after '%'
    Flags,           // 2  after a flag
    Width,           // 3
    PrecisionStart,  // 4  right after '.'
    Precision,       // 5
    Length,          // 6  after h, l or L
};

// What a character of a directive is.
enum CharClass : unsigned char {
    Other,
    FlagChar,     // - + space #
    ZeroDigit,    // 0
    Digit,        // 1 to 9
    Star,         // *
    Dot,          // .
    LengthChar,   // h l L
    IntegerConv,  // d i o u x X p
    FloatConv,    // e E f g G
    CharConv,     // c
    StringConv,   // s
    CountConv,    // n
    ClassCount
};

// What the parser does with a character.
enum Action : unsigned char {
    Skip,            // drop the character, keep the state
    SetFlag,         // set the flag's bit; to Flags
    WidthFirst,      // width = digit; to Width
    WidthNext,       // width = width * 10 + digit
    WidthArg,        // width = argument marker; to Width
    PointSeen,       // precision = 0; to PrecisionStart
    PrecisionFirst,  // precision = digit; to Precision
    PrecisionNext,   // precision = precision * 10 + digit
    PrecisionArg,    // precision = argument marker; to Precision
    SetPrefix,       // prefix = the character; to Length
    Convert,         // run the conversion; to Text
    StoreCount,      // %n; to Text
    Literal,         // output the character itself; to Text
};

// One row per parser state 1 to 6, one column per character class.
constexpr Action actions[6][ClassCount] = {
    //            Other    Flag     '0'             1-9             '*'           '.'        hlL        int      float    c        s        n
    /* start  */ {Literal, SetFlag, SetFlag,        WidthFirst,     WidthArg,     PointSeen, SetPrefix, Convert, Convert, Convert, Convert, StoreCount},
    /* flags  */ {Skip,    SetFlag, SetFlag,        WidthFirst,     WidthArg,     PointSeen, SetPrefix, Convert, Convert, Convert, Convert, StoreCount},
    /* width  */ {Skip,    Skip,    WidthNext,      WidthNext,      Skip,         PointSeen, SetPrefix, Convert, Convert, Convert, Convert, StoreCount},
    /* point  */ {Skip,    Skip,    PrecisionFirst, PrecisionFirst, PrecisionArg, Skip,      SetPrefix, Convert, Convert, Convert, Convert, StoreCount},
    /* prec   */ {Skip,    Skip,    PrecisionNext,  PrecisionNext,  Skip,         Skip,      SetPrefix, Convert, Convert, Convert, Convert, StoreCount},
    /* length */ {Skip,    Skip,    Skip,           Skip,           Skip,         Skip,      Skip,      Convert, Convert, Convert, Convert, StoreCount},
};

struct ClassTable {
    CharClass of[256];
};

constexpr void mark(ClassTable& t, const char* chars, CharClass cls)
{
    for (; *chars != '\0'; ++chars) t.of[static_cast<unsigned char>(*chars)] = cls;
}

constexpr ClassTable makeClassTable()
{
    ClassTable t{};
    for (CharClass& c : t.of) c = Other;
    mark(t, "-+ #", FlagChar);
    mark(t, "0", ZeroDigit);
    mark(t, "123456789", Digit);
    mark(t, "*", Star);
    mark(t, ".", Dot);
    mark(t, "hlL", LengthChar);
    mark(t, "diouxXp", IntegerConv);
    mark(t, "eEfgG", FloatConv);
    mark(t, "c", CharConv);
    mark(t, "s", StringConv);
    mark(t, "n", CountConv);
    return t;
}

constexpr ClassTable classes = makeClassTable();

constexpr int argumentMarker = -2;

int flagBit(char c)
{
    switch (c) {
    case '-': return FMT_LEFT;
    case '+': return FMT_PLUS;
    case ' ': return FMT_SPACE;
    case '#': return FMT_ALT;
    default: return FMT_ZERO;
    }
}

// value * 10 + digit, held at INT_MAX rather than overflowing. Digits that
// follow a '*' leave the argument marker as it is.
int appendDigit(int value, char c)
{
    if (value == argumentMarker) return value;
    int digit = c - '0';
    if (value > (INT_MAX - digit) / 10) return INT_MAX;
    return value * 10 + digit;
}

// Runs the conversion routine of a conversion character's class.
int convert(CharClass cls, char*& pinsertion, std::uint32_t& room, char conversion, int flags, int width,
            int precision, char prefix, va_list& args)
{
    switch (cls) {
    case IntegerConv: return emitInteger(pinsertion, room, conversion, flags, width, precision, prefix, args);
    case FloatConv: return emitFloat(pinsertion, room, conversion, flags, width, precision, prefix, args);
    case CharConv: return emitChar(pinsertion, room, conversion, flags, width, precision, prefix, args);
    default: return emitString(pinsertion, room, conversion, flags, width, precision, prefix, args);
    }
}

// The direct road for the directives the tools use most: flags '-' and
// '0' only, a width of at most three digits, no precision, no length
// letter, and c, s, d, i, u, x or X. It gives exactly what the parser and
// the conversion routines give for them (the tests hold both to the same
// bytes), without walking the parser's table character by character.
// Returns false, having read nothing, for any other directive.
bool directDirective(const char*& cursor, char*& pinsertion, std::uint32_t& room, std::int64_t& count, va_list& args)
{
    const char* at = cursor + 1;  // after the '%'
    int flags = 0;
    for (;; ++at) {
        if (*at == '-')
            flags |= FMT_LEFT;
        else if (*at == '0')
            flags |= FMT_ZERO;
        else
            break;
    }
    int width = 0;
    const char* widthStart = at;
    while (*at >= '0' && *at <= '9' && at - widthStart < 3) width = width * 10 + (*at++ - '0');
    char conversion = *at;
    if (*at >= '0' && *at <= '9') return false;

    switch (conversion) {
    case 'c':
        count += emitChar(pinsertion, room, conversion, flags, width, -1, 0, args);
        break;
    case 's': {
        // As emitString with no precision. Names and titles are mostly
        // short: up to 16 characters are counted in place, the rest of a
        // longer text by the library.
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        std::int64_t length = 0;
        while (length < 16 && text[length] != '\0') ++length;
        if (length == 16) length += static_cast<std::int64_t>(std::strlen(text + 16));
        count += storeTextField(pinsertion, room, text, length, flags, width);
        break;
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': {
        // As emitInteger with no precision, no prefix and no sign flags:
        // the digits, a '-' before a negative d or i, and the padding.
        std::uint64_t magnitude;
        bool negative = false;
        if (conversion == 'd' || conversion == 'i') {
            std::int64_t value = va_arg(args, int);
            negative = value < 0;
            magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        } else {
            magnitude = va_arg(args, unsigned);
        }
        char digits[12];
        int top = sizeof digits;
        if (conversion == 'x' || conversion == 'X') {
            const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            do {
                digits[--top] = symbols[magnitude & 15];
                magnitude >>= 4;
            } while (magnitude != 0);
        } else {
            std::uint32_t small = static_cast<std::uint32_t>(magnitude);
            do {
                digits[--top] = static_cast<char>('0' + small % 10);
                small /= 10;
            } while (small != 0);
        }
        int digitCount = static_cast<int>(sizeof digits) - top;
        int content = digitCount + (negative ? 1 : 0);
        int padding = width > content ? width - content : 0;
        OutputWindow out{pinsertion, room};
        if (!out.full()) {
            startField(out, flags, "-", negative ? 1 : 0, padding);
            out.copy(digits + top, digitCount);
            endField(out, flags, padding);
        }
        count += content + padding;
        break;
    }
    default:
        return false;
    }
    cursor = at;
    return true;
}

}  // namespace

int formatText(char* dest, std::uint32_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = formatTextV(dest, size, format, args);
    va_end(args);
    return result;
}

int formatTextV(char* dest, std::uint32_t size, const char* format, va_list argList)
{
    // The routines advance the argument cursor through a reference, so
    // they work on a copy that this call owns.
    va_list args;
    va_copy(args, argList);

    char* pinsertion = dest;
    std::uint32_t room = size;
    // Counted in 64 bits; a length beyond what an int holds (reachable
    // only with absurd widths or precisions) is reported as INT32_MAX.
    std::int64_t count = 0;

    State state = Text;
    int flags = 0;
    int width = 0;
    int precision = -1;
    char prefix = 0;

    for (const char* cursor = format; *cursor != '\0'; ++cursor) {
        char c = *cursor;
        if (state == Text) {
            if (c == '%') {
                if (directDirective(cursor, pinsertion, room, count, args)) continue;
                flags = 0;
                width = 0;
                precision = -1;
                prefix = 0;
                state = DirectiveStart;
                continue;
            }
            // A run of literal text is stored as it is read, up to the
            // next directive; the cursor still visits each character once.
            std::uint32_t length = OutputWindow(pinsertion, room).copyUntil(cursor, '%');
            count += length;
            cursor += length - 1;
            continue;
        }

        CharClass cls = classes.of[static_cast<unsigned char>(c)];
        switch (actions[state - 1][cls]) {
        case Skip:
            break;
        case SetFlag:
            flags |= flagBit(c);
            state = Flags;
            break;
        case WidthFirst:
            width = c - '0';
            state = Width;
            break;
        case WidthNext:
            width = appendDigit(width, c);
            break;
        case WidthArg:
            width = argumentMarker;
            state = Width;
            break;
        case PointSeen:
            precision = 0;
            state = PrecisionStart;
            break;
        case PrecisionFirst:
            precision = c - '0';
            state = Precision;
            break;
        case PrecisionNext:
            precision = appendDigit(precision, c);
            break;
        case PrecisionArg:
            precision = argumentMarker;
            state = Precision;
            break;
        case SetPrefix:
            prefix = c;
            state = Length;
            break;
        case Convert:
            if (width == argumentMarker) width = va_arg(args, int);
            if (precision == argumentMarker) precision = va_arg(args, int);
            count += convert(cls, pinsertion, room, c, flags, width, precision, prefix, args);
            state = Text;
            break;
        case StoreCount:
            // A '*' in a %n directive still takes its argument, so the
            // directives after it receive their own values.
            if (width == argumentMarker) (void)va_arg(args, int);
            if (precision == argumentMarker) (void)va_arg(args, int);
            *va_arg(args, std::int32_t*) = clampLength(count);
            state = Text;
            break;
        case Literal:
            OutputWindow(pinsertion, room).put(c);
            ++count;
            state = Text;
            break;
        }
    }

    if (room != 0) *pinsertion = '\0';
    va_end(args);
    return clampLength(count);
}
