#include "linearLight.h"

#include <cmath>

namespace {

struct CodeTable {
    float linear[256];
    CodeTable()
    {
        for (int code = 0; code < 256; ++code) {
            double c = code / 255.0;
            linear[code] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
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
    // The nearest of the 256 codes, by bisection over their linear values.
    const float* values = table().linear;
    if (!(linear > 0.0f)) return 0;
    if (linear >= 1.0f) return 255;
    int low = 0, high = 255;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        (values[middle] <= linear ? low : high) = middle;
    }
    return static_cast<unsigned char>(linear - values[low] <= values[high] - linear ? low : high);
}

void luminancesOverBlack(const unsigned char* rgba, std::size_t count, float* out)
{
    const float* values = table().linear;
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        float y = 0.2126f * values[rgba[0]] + 0.7152f * values[rgba[1]] + 0.0722f * values[rgba[2]];
        out[i] = y * (rgba[3] / 255.0f);
    }
}
