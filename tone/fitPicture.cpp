#include "fitPicture.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "linearLight.h"

void pictureAsItIs(const unsigned char* rgba, int w, int h, FittedPicture& picture, const std::uint8_t* opaque)
{
    picture.canvasWidth = picture.width = w;
    picture.canvasHeight = picture.height = h;
    picture.left = picture.top = 0;
    picture.light.resize(static_cast<std::size_t>(w) * h);
    if (opaque != nullptr)
        luminancesOfOpaque(rgba, opaque, picture.light.size(), picture.light.data());
    else
        luminancesOverBlack(rgba, picture.light.size(), picture.light.data());
}

FittedPicture fitPicture(const unsigned char* rgba, int w, int h, FitMode mode)
{
    // Every element is written at once, so none is zeroed first.
    std::size_t count = static_cast<std::size_t>(w) * h;
    std::unique_ptr<float[]> source(new float[count]);
    luminancesOverBlack(rgba, count, source.get());

    FittedPicture fitted;
    fitted.light.assign(displaySide * displaySide, 0.0f);
    // The part of the source that is shown: all of it, or the middle square.
    int fromX = 0, fromY = 0, fromW = w, fromH = h;
    if (mode == FitMode::cover) {
        int side = std::min(w, h);
        fromX = (w - side) / 2;
        fromY = (h - side) / 2;
        fromW = fromH = side;
    } else if (mode == FitMode::contain) {
        double scale = std::min(double(displaySide) / w, double(displaySide) / h);
        fitted.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, displaySide);
        fitted.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, displaySide);
        fitted.left = (displaySide - fitted.width) / 2;
        fitted.top = (displaySide - fitted.height) / 2;
    }
    const float* from = source.get() + static_cast<std::size_t>(fromY) * w + fromX;
    float* to = fitted.light.data() + fitted.top * displaySide + fitted.left;
    if (fromW == fitted.width && fromH == fitted.height) {
        // Already the display's size: taken pixel for pixel, not filtered.
        for (int y = 0; y < fromH; ++y)
            std::copy(from + static_cast<std::size_t>(y) * w, from + static_cast<std::size_t>(y) * w + fromW,
                      to + y * displaySide);
        return fitted;
    }
    // Where an axis shrinks, each display pixel is the mean of the source
    // pixels it covers (the box filter, by area); where it grows, the
    // library's default filter for enlarging.
    auto filterFor = [](int from, int to) { return to < from ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT; };
    stbir_resize(from, fromW, fromH, static_cast<int>(w * sizeof(float)), to, fitted.width, fitted.height,
                 static_cast<int>(displaySide * sizeof(float)), STBIR_TYPE_FLOAT, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filterFor(fromW, fitted.width), filterFor(fromH, fitted.height),
                 STBIR_COLORSPACE_LINEAR, nullptr);
    // The filters ring a little past the source's range at sharp edges.
    for (float& value : fitted.light) value = std::clamp(value, 0.0f, 1.0f);
    return fitted;
}
