// libFuzzer target: picfit's fit and tones on arbitrary pictures and
// options. The first bytes choose the size and the options, the rest are
// the pixels (repeated to fill the picture). Every mode must light only
// pixels of the picture's rectangle, keep a two-tone 64 x 64 picture as it
// is, and --invert must give the exact complement.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "makeCover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    int w = 1 + data[0] % 160, h = 1 + data[1] % 160;
    CoverOptions options;
    options.fit = static_cast<FitMode>(data[2] % 3);
    options.dither = static_cast<Dither>((data[2] / 3) % 4);
    options.refine = (data[2] / 12) % 2;
    options.threshold = data[3] % 2 ? -1 : data[4];
    bool twoTone = (data[3] / 2) % 2;
    if (twoTone) w = h = displaySide;
    data += 5;
    size -= 5;

    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < rgba.size() && size > 0; ++i) rgba[i] = data[i % size];
    if (twoTone)
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            unsigned char v = rgba[i] & 1 ? 255 : 0;
            rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
            rgba[i + 3] = 255;
        }

    DisplayPixels lit, inverted;
    makeCover(rgba.data(), w, h, options, lit);
    options.invert = true;
    makeCover(rgba.data(), w, h, options, inverted);

    FittedPicture rectangle;
    if (!twoTone && options.fit == FitMode::contain) rectangle = fitPicture(rgba.data(), w, h, options.fit);
    for (int y = 0; y < displaySide; ++y)
        for (int x = 0; x < displaySide; ++x) {
            int i = y * displaySide + x;
            if (lit[i] > 1 || inverted[i] > 1) std::abort();
            bool inside = rectangle.inside(x, y);
            if (!inside && (lit[i] || inverted[i])) std::abort();        // the bars stay black
            if (inside && lit[i] == inverted[i]) std::abort();           // the exact complement
            if (twoTone && lit[i] != (rgba[i * 4] == 255)) std::abort();  // kept as it is
        }
    return 0;
}
