#include "adjustLight.h"

#include <algorithm>
#include <cmath>

namespace {

// The sRGB coding and its inverse, without rounding to codes.
float storedFromLinear(float linear)
{
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

float linearFromStored(float stored)
{
    return stored <= 0.04045f ? stored / 12.92f : std::pow((stored + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float adjustStored(float v, const PictureOptions& options)
{
    v = std::clamp(v, 0.0f, 1.0f);
    if (options.brightness > 0) v += (1.0f - v) * static_cast<float>(options.brightness) / 100.0f;
    else if (options.brightness < 0) v *= 1.0f + static_cast<float>(options.brightness) / 100.0f;
    if (options.contrast >= 100) {
        v = v > 0.5f ? 1.0f : v < 0.5f ? 0.0f : 0.5f;
    } else if (options.contrast != 0) {
        float spread = static_cast<float>(100 + options.contrast) / static_cast<float>(100 - options.contrast);
        v = std::clamp(0.5f + (v - 0.5f) * spread, 0.0f, 1.0f);
    }
    if (options.gamma != 1.0) v = std::pow(v, static_cast<float>(1.0 / options.gamma));
    return std::clamp(v, 0.0f, 1.0f);
}

void adjustLight(FittedPicture& picture, const std::vector<float>* coverage, const PictureOptions& options)
{
    const bool neutral = options.lightNeutral();
    if (neutral && options.background == Background::black) return;
    const float ground = options.background == Background::white ? 1.0f : 0.0f;
    // The bars of contain show the background too; the tone methods see
    // them as the display shows them.
    for (std::size_t i = 0; i < picture.light.size(); ++i)
        if (!picture.inside(static_cast<int>(i % picture.canvasWidth), static_cast<int>(i / picture.canvasWidth)))
            picture.light[i] = ground;
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * picture.canvasWidth + x;
            float covered = coverage != nullptr ? (*coverage)[i] : 1.0f;
            float& light = picture.light[i];
            if (covered <= 0.0f) {
                light = ground;
                continue;
            }
            float own = std::min(light / covered, 1.0f);  // the picture's own light, the transparency taken off
            if (!neutral) own = linearFromStored(adjustStored(storedFromLinear(own), options));
            light = std::clamp(covered * own + (1.0f - covered) * ground, 0.0f, 1.0f);
        }
}
