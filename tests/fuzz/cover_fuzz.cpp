// libFuzzer target: picfit's fit and tones on arbitrary pictures and
// options. The first bytes choose the size and the options, the rest are
// the pixels (repeated to fill the picture); the first five of those also
// choose the picture options (a region inside the picture, the turn and
// mirror, the background, the light). Every mode must light only pixels of
// the picture's rectangle (all of them outside it on white), keep a
// two-tone 64 x 64 picture as it is, and --invert must give the exact
// complement.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "makeCover.h"
#include "orientPicture.h"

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
    const bool automatic = (data[3] / 4) % 2;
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

    PictureOptions& steps = options.picture;
    if (size >= 5 && !twoTone) {
        steps.cropX = data[0] % w;
        steps.cropY = data[1] % h;
        steps.cropWidth = data[2] & 1 ? 1 + data[2] / 2 % (w - steps.cropX) : 0;
        steps.cropHeight = 1 + data[3] % (h - steps.cropY);
        if (!steps.cropped()) steps.cropX = steps.cropY = steps.cropHeight = 0;
        steps.rotate = data[4] % 4 * 90;
        steps.flip = static_cast<Flip>(data[4] / 4 % 3);
        steps.background = data[4] / 12 % 2 ? Background::white : Background::black;
        if (data[4] / 24 % 2) {
            steps.brightness = data[0] % 201 - 100;
            steps.contrast = data[1] % 201 - 100;
            steps.gamma = 0.2 + data[3] / 255.0 * 4.8;
        }
    }

    DisplayPixels lit, inverted;
    if (automatic && !steps.cropped()) {
        // auto: the region it frames lies in the picture and, given as the
        // crop, makes the same cover.
        options.fit = FitMode::autoFrame;
        PictureRegion framed;
        makeCover(rgba.data(), w, h, options, lit, &framed);
        if (framed.x < 0 || framed.y < 0 || framed.width < 1 || framed.height < 1 || framed.x + framed.width > w ||
            framed.y + framed.height > h)
            std::abort();
        steps.cropTo(framed.x, framed.y, framed.width, framed.height);
        makeCover(rgba.data(), w, h, options, inverted);
        for (int i = 0; i < displaySide * displaySide; ++i)
            if (lit[i] != inverted[i]) std::abort();
        return 0;
    }
    makeCover(rgba.data(), w, h, options, lit);
    options.invert = true;
    makeCover(rgba.data(), w, h, options, inverted);

    FittedPicture rectangle;
    RgbaPicture oriented;
    orientPicture(rgba.data(), w, h, steps, oriented);
    if (!twoTone && options.fit == FitMode::contain)
        rectangle = fitPicture(oriented.rgba.data(), oriented.width, oriented.height, options.fit);
    const bool onWhite = steps.background == Background::white;
    for (int y = 0; y < displaySide; ++y)
        for (int x = 0; x < displaySide; ++x) {
            int i = y * displaySide + x;
            if (lit[i] > 1 || inverted[i] > 1) std::abort();
            bool inside = rectangle.inside(x, y);
            if (!inside && (lit[i] != onWhite || inverted[i] != onWhite)) std::abort();  // the bars stay the background
            if (inside && lit[i] == inverted[i]) std::abort();           // the exact complement
            if (twoTone && lit[i] != (rgba[i * 4] == 255)) std::abort();  // kept as it is
        }
    return 0;
}
