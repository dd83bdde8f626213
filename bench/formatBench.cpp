// formatText against the C library's snprintf and stb_sprintf on the lines
// the tools format, and on a few general directives.

#include <benchmark/benchmark.h>

#define STB_SPRINTF_IMPLEMENTATION
#include <stb_sprintf.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "formatText.h"

namespace {

// With two-digit bytes this comes to 39 characters: 32 for the indent and the five bytes, 7 from
// the space before the slashes to the line feed. HandWritten must produce exactly the same bytes.
const char* const glyphLine = "   0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, // %c\r\n";
const char* const catalogueLine = "%-8s %-32s";
const char* const longDirectory = "C:\\Users\\someone\\Documents\\Games\\Handheld\\Card Backup 2026\\games";

// Each formatter is a type with a static run of the same shape, so the benchmarks take it as a
// template argument and call it directly, without a function pointer in the timing.
struct FormatText {
    template <class... A>
    static int run(char* d, unsigned n, const char* f, A... a) { return formatText(d, n, f, a...); }
};
struct Snprintf {
    template <class... A>
    static int run(char* d, unsigned n, const char* f, A... a) { return std::snprintf(d, n, f, a...); }
};
struct StbSprintf {
    template <class... A>
    static int run(char* d, unsigned n, const char* f, A... a) { return stbsp_snprintf(d, static_cast<int>(n), f, a...); }
};

// The floor of the glyph line: the same bytes written directly, no format
// read at all (five bytes in hex, the character, the fixed text between).
struct HandWritten {
    // The format is ignored and the arguments are fixed at five bytes and a character, so this
    // type fits only BM_GlyphLine.
    static int run(char* d, unsigned n, const char*, unsigned b0, unsigned b1, unsigned b2, unsigned b3, unsigned b4,
                   int c)
    {
        static const char hex[] = "0123456789abcdef";
        char line[48];
        char* p = line;
        const unsigned bytes[5] = {b0, b1, b2, b3, b4};
        *p++ = ' ';
        *p++ = ' ';
        // Each byte brings its own leading space, so the two written above plus the first one here
        // make the format's three. 0x3e gives the digits 3 and e.
        for (unsigned b : bytes) {
            *p++ = ' ';
            *p++ = '0';
            *p++ = 'x';
            *p++ = hex[(b >> 4) & 15];
            *p++ = hex[b & 15];
            *p++ = ',';
        }
        *p++ = ' ';
        *p++ = '/';
        *p++ = '/';
        *p++ = ' ';
        *p++ = static_cast<char>(c);
        *p++ = '\r';
        *p++ = '\n';
        unsigned length = static_cast<unsigned>(p - line);
        // Truncates as snprintf does: 39 characters into n = 20 stores 19 and a terminator, yet
        // returns 39. n must be at least 1, since n - 1 would wrap at zero.
        unsigned stored = length < n ? length : n - 1;
        std::memcpy(d, line, stored);
        d[stored] = '\0';
        return static_cast<int>(length);
    }
};

template <class F>
void BM_GlyphLine(benchmark::State& state)
{
    char buff[64];
    unsigned char b[5] = {0x3e, 0x51, 0x49, 0x45, 0x3e};
    int c = '!';
    for (auto _ : state) {
        benchmark::DoNotOptimize(F::run(buff, sizeof buff, glyphLine, b[0], b[1], b[2], b[3], b[4], c));
        benchmark::ClobberMemory();
        // The input changes on every pass so that the result can't be computed once and reused.
        // The byte wraps from 255 to 0, and the character runs through the 94 printable ones from
        // ! to ~.
        b[0] = static_cast<unsigned char>(b[0] + 1);
        c = c == '~' ? '!' : c + 1;
    }
}

template <class F>
void BM_CatalogueLine(benchmark::State& state)
{
    char line[64];
    // Both arrays need four entries, because the loop picks them with i & 3.
    const char* shortNames[] = {"game", "MYFIRS~1", "AB~1", "ADVENT~1"};
    const char* titles[] = {"game", "My First Demo", "a.b", "Adventures.In.The.Land.Of"};
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F::run(line, sizeof line, catalogueLine, shortNames[i & 3], titles[i & 3]));
        benchmark::ClobberMemory();
        ++i;
    }
}

template <class F>
void BM_Integer(benchmark::State& state)
{
    // The fixed seed gives every formatter the same numbers, negative ones included, and they are
    // drawn before the timed loop. The count must stay a power of two for the & 1023 below.
    std::mt19937 rng(1);
    std::vector<int> values(1024);
    for (int& v : values) v = static_cast<int>(rng());
    char out[32];
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F::run(out, sizeof out, "%d", values[i++ & 1023]));
        benchmark::ClobberMemory();
    }
}

template <class F>
void BM_JoinPath(benchmark::State& state)
{
    char path[1024];
    for (auto _ : state) {
        // The inputs stay constant here: copying two long strings, 102 characters with the
        // separator, is the bulk of the work.
        benchmark::DoNotOptimize(F::run(path, sizeof path, "%s\\%s", longDirectory, "Adventures.In.The.Land.Of.Nowhere.hex"));
        benchmark::ClobberMemory();
    }
}

template <class F>
void BM_Fixed(benchmark::State& state)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
    std::vector<double> values(1024);
    for (double& v : values) v = dist(rng);
    char out[64];
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F::run(out, sizeof out, "%.6f", values[i++ & 1023]));
        benchmark::ClobberMemory();
    }
}

}  // namespace

// A new formatter needs a type with run above and a line here for each benchmark it should join.
BENCHMARK_TEMPLATE(BM_GlyphLine, FormatText);
BENCHMARK_TEMPLATE(BM_GlyphLine, Snprintf);
BENCHMARK_TEMPLATE(BM_GlyphLine, StbSprintf);
BENCHMARK_TEMPLATE(BM_GlyphLine, HandWritten);
BENCHMARK_TEMPLATE(BM_CatalogueLine, FormatText);
BENCHMARK_TEMPLATE(BM_CatalogueLine, Snprintf);
BENCHMARK_TEMPLATE(BM_CatalogueLine, StbSprintf);
BENCHMARK_TEMPLATE(BM_Integer, FormatText);
BENCHMARK_TEMPLATE(BM_Integer, Snprintf);
BENCHMARK_TEMPLATE(BM_Integer, StbSprintf);
BENCHMARK_TEMPLATE(BM_JoinPath, FormatText);
BENCHMARK_TEMPLATE(BM_JoinPath, Snprintf);
BENCHMARK_TEMPLATE(BM_JoinPath, StbSprintf);
BENCHMARK_TEMPLATE(BM_Fixed, FormatText);
BENCHMARK_TEMPLATE(BM_Fixed, Snprintf);

BENCHMARK_MAIN();
