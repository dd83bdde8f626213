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

FittedPicture fitPicture(const unsigned char* rgba, int w, int h, FitMode mode, std::vector<float>* coverage)
{
    // Every element is written at once, so none is zeroed first.
    std::size_t count = static_cast<std::size_t>(w) * h;
    std::unique_ptr<float[]> source(new float[count]);
    luminancesOverBlack(rgba, count, source.get());

    FittedPicture fitted;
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
    // One channel of the source (w x h) into the picture's rectangle of a
    // canvas of zeros.
    auto fit = [&](const float* channel, std::vector<float>& canvas) {
        canvas.assign(displaySide * displaySide, 0.0f);
        const float* from = channel + static_cast<std::size_t>(fromY) * w + fromX;
        float* to = canvas.data() + fitted.top * displaySide + fitted.left;
        if (fromW == fitted.width && fromH == fitted.height) {
            // Already the display's size: taken pixel for pixel, not filtered.
            for (int y = 0; y < fromH; ++y)
                std::copy(from + static_cast<std::size_t>(y) * w, from + static_cast<std::size_t>(y) * w + fromW,
                          to + y * displaySide);
            return;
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
        for (float& value : canvas) value = std::clamp(value, 0.0f, 1.0f);
    };
    fit(source.get(), fitted.light);
    if (coverage != nullptr) {
        for (std::size_t i = 0; i < count; ++i) source[i] = rgba[i * 4 + 3] / 255.0f;
        fit(source.get(), *coverage);
    }
    return fitted;
}
