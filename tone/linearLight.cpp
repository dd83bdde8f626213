#include "linearLight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int buckets = 4096;  // of the linear range, for a quick start of the search

struct CodeTable {
    float linear[256];
    // The last code whose linear value is at most k / buckets.
    unsigned char lastAtOrBelow[buckets + 1];
    CodeTable()
    {
        for (int code = 0; code < 256; ++code) {
            double c = code / 255.0;
            linear[code] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        int code = 0;
        for (int k = 0; k <= buckets; ++k) {
            float value = static_cast<float>(k) / buckets;
            while (code < 255 && linear[code + 1] <= value) ++code;
            lastAtOrBelow[k] = static_cast<unsigned char>(code);
        }
    }
};

const CodeTable& table()
{
    static const CodeTable codes;
    return codes;
}

}  // namespace

unsigned char codeFromLinear(float linear)
{
    // The nearest of the 256 codes, by bisection over their linear values
    // between the codes of the bucket the value falls in: low is the last
    // code at or below the value, high the first above it.
    const CodeTable& codes = table();
    const float* values = codes.linear;
    if (!(linear > 0.0f)) return 0;
    if (linear >= 1.0f) return 255;
    int k = static_cast<int>(linear * buckets);
    int low = codes.lastAtOrBelow[k], high = std::min(255, codes.lastAtOrBelow[k + 1] + 1);
    while (high - low > 1) {
        int middle = (low + high) / 2;
        (values[middle] <= linear ? low : high) = middle;
    }
    return static_cast<unsigned char>(linear - values[low] <= values[high] - linear ? low : high);
}

bool codeAbove(float linear, int code)
{
    if (code >= 255) return false;
    if (code < 0) return true;
    const float* values = table().linear;
    if (!(linear > 0.0f)) return false;  // code 0
    if (linear >= 1.0f) return true;     // code 255
    // Between the two codes the nearer one counts, as in codeFromLinear.
    if (linear > values[code + 1]) return true;
    if (linear < values[code]) return false;
    return !(linear - values[code] <= values[code + 1] - linear);
}

float lightAboveCode(int code)
{
    if (code < 0) return -1.0f;
    if (code >= 255) return 2.0f;
    // The last one asked for is kept: a run asks for the same one again.
    thread_local int lastCode = -1;
    thread_local float lastLight = 0.0f;
    if (code == lastCode) return lastLight;
    // codeAbove is monotonic in its value: the last non-negative float for
    // which it is false, by bisection over the floats' bit patterns (which
    // order non-negative floats as their values).
    std::uint32_t low = 0, high = 0x3F800000u;  // 0.0f and 1.0f
    auto value = [](std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    while (high - low > 1) {
        std::uint32_t middle = low + (high - low) / 2;
        (codeAbove(value(middle), code) ? high : low) = middle;
    }
    lastCode = code;
    return lastLight = value(low);
}

namespace {

// The terms of a pixel's luminance for each code (the code's linear light
// times its colour's weight), and each alpha as a fraction: worked out
// once, as a picture's every pixel needs them.
struct LuminanceTerms {
    float red[256], green[256], blue[256], alpha[256];
    LuminanceTerms()
    {
        const float* values = table().linear;
        for (int code = 0; code < 256; ++code) {
            red[code] = 0.2126f * values[code];
            green[code] = 0.7152f * values[code];
            blue[code] = 0.0722f * values[code];
            alpha[code] = code / 255.0f;
        }
    }
};

const LuminanceTerms& luminanceTerms()
{
    static const LuminanceTerms terms;
    return terms;
}

// The luminance of an RGBA pixel's colour at full strength.
inline float luminanceOf(const LuminanceTerms& t, const unsigned char* pixel)
{
    return t.red[pixel[0]] + t.green[pixel[1]] + t.blue[pixel[2]];
}

}  // namespace

void luminancesOfOpaque(const unsigned char* rgba, const std::uint8_t* opaque, std::size_t count, float* out)
{
    const LuminanceTerms& t = luminanceTerms();
    for (std::size_t i = 0; i < count; ++i, rgba += 4) out[i] = opaque[i] ? luminanceOf(t, rgba) : 0.0f;
}

void litAboveLight(const unsigned char* rgba, const std::uint8_t* opaque, std::size_t count, float above,
                   std::uint8_t elsewhere, std::uint8_t* lit)
{
    const LuminanceTerms& t = luminanceTerms();
    for (std::size_t i = 0; i < count; ++i, rgba += 4) lit[i] = opaque[i] ? luminanceOf(t, rgba) > above : elsewhere;
}

void luminancesOverBlack(const unsigned char* rgba, std::size_t count, float* out)
{
    const LuminanceTerms& t = luminanceTerms();
    for (std::size_t i = 0; i < count; ++i, rgba += 4) out[i] = luminanceOf(t, rgba) * t.alpha[rgba[3]];
}
