#include "structureSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "linearLight.h"
#include "searchRefine.h"
#include "toneMethods.h"

namespace {

constexpr int radius = 2;  // of the SSIM window: sigma 1.5, cut at its 5x5 middle
constexpr int windowSide = 2 * radius + 1;
constexpr double c1 = 0.01 * 0.01, c2 = 0.03 * 0.03;  // SSIM's constants for values of 0 to 1
constexpr float c1f = static_cast<float>(c1), c2f = static_cast<float>(c2);
constexpr double flatVariance = 0.0004;  // a window's variance (0.02 squared) below which the picture is flat
constexpr double ownWeight = 0.6;  // of a pixel's distance from its own stored value
constexpr float black = 0.06f;     // stored values below this are black to the eye
constexpr double cleanDark = 0.1;  // flat areas this near black (or white) are drawn clean

// The picture's stored values, 0 to 1, a pixel of the canvas each.
std::vector<float> codedPicture(const FittedPicture& picture)
{
    std::vector<float> coded(picture.light.size());
    for (std::size_t i = 0; i < coded.size(); ++i) coded[i] = codeFromLinear(picture.light[i]) / 255.0f;
    return coded;
}

struct Window {
    float at[windowSide][windowSide];
    Window()
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                at[dy + radius][dx + radius] = static_cast<float>(std::exp(-(dx * dx + dy * dy) / 4.5));
    }
};

const Window& window()
{
    static const Window w;
    return w;
}

// The statistics of every window, kept up to date as pixels toggle: the
// windows are Gaussian, cut at the canvas's edge and weighed by what falls
// inside. x is the two-tone picture (0 or 1, so its mean square is its
// mean), y the picture's stored coding (0 to 1). Each window's numbers are
// kept in arrays of their own, so that the windows of a row are worked out
// side by side.
class Similarity {
public:
    Similarity(const FittedPicture& picture, const std::uint8_t* lit)
        : columns_(picture.canvasWidth), rows_(picture.canvasHeight), count_(static_cast<std::size_t>(columns_) * rows_),
          y_(codedPicture(picture)), inverseWeight_(count_), meanY_(count_), twiceMeanY_(count_), meanYSquaredC1_(count_),
          varianceYC2_(count_), sumX_(count_), sumXY_(count_), ssim_(count_)
    {
        const Window& w = window();
        for (int qy = 0; qy < rows_; ++qy)
            for (int qx = 0; qx < columns_; ++qx) {
                double weights = 0, sumY = 0, sumYY = 0, sumX = 0, sumXY = 0;
                for (int py = std::max(0, qy - radius); py <= std::min(rows_ - 1, qy + radius); ++py)
                    for (int px = std::max(0, qx - radius); px <= std::min(columns_ - 1, qx + radius); ++px) {
                        double g = w.at[py - qy + radius][px - qx + radius];
                        std::size_t p = index(px, py);
                        weights += g;
                        sumY += g * y_[p];
                        sumYY += g * y_[p] * y_[p];
                        sumX += g * lit[p];
                        sumXY += g * lit[p] * y_[p];
                    }
                std::size_t q = index(qx, qy);
                double my = sumY / weights;
                inverseWeight_[q] = static_cast<float>(1 / weights);
                meanY_[q] = static_cast<float>(my);
                twiceMeanY_[q] = static_cast<float>(2 * my);
                meanYSquaredC1_[q] = static_cast<float>(my * my + c1);
                varianceYC2_[q] = static_cast<float>(std::max(0.0, sumYY / weights - my * my) + c2);
                sumX_[q] = static_cast<float>(sumX);
                sumXY_[q] = static_cast<float>(sumXY);
            }
        for (std::size_t q = 0; q < count_; ++q) ssim_[q] = similarity(q, sumX_[q], sumXY_[q]);
    }

    // The stored value of pixel (x, y), 0 to 1.
    float coded(int x, int y) const { return y_[index(x, y)]; }

    // The change of the sum of every window's SSIM if pixel (x, y) went by
    // `a` (+1 on, -1 off).
    double toggleChange(int x, int y, float a) const
    {
        const Window& w = window();
        const float ay = a * y_[index(x, y)];
        const int x0 = std::max(0, x - radius), x1 = std::min(columns_ - 1, x + radius), n = x1 - x0 + 1;
        double change = 0;
        for (int qy = std::max(0, y - radius); qy <= std::min(rows_ - 1, y + radius); ++qy) {
            const float* g = &w.at[qy - y + radius][x0 - x + radius];
            const std::size_t q = index(x0, qy);
            float row[windowSide];
            for (int i = 0; i < n; ++i)
                row[i] = similarity(q + i, sumX_[q + i] + a * g[i], sumXY_[q + i] + ay * g[i]) - ssim_[q + i];
            for (int i = 0; i < n; ++i) change += row[i];
        }
        return change;
    }

    void toggle(int x, int y, float a)
    {
        const Window& w = window();
        const float ay = a * y_[index(x, y)];
        for (int qy = std::max(0, y - radius); qy <= std::min(rows_ - 1, y + radius); ++qy)
            for (int qx = std::max(0, x - radius); qx <= std::min(columns_ - 1, x + radius); ++qx) {
                float g = w.at[qy - y + radius][qx - x + radius];
                std::size_t q = index(qx, qy);
                sumX_[q] += a * g;
                sumXY_[q] += ay * g;
                ssim_[q] = similarity(q, sumX_[q], sumXY_[q]);
            }
    }

private:
    int columns_, rows_;
    std::size_t count_;
    std::vector<float> y_;
    // What a window's SSIM needs of the picture, worked out once.
    std::vector<float> inverseWeight_, meanY_, twiceMeanY_, meanYSquaredC1_, varianceYC2_;
    std::vector<float> sumX_, sumXY_, ssim_;

    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * columns_ + x; }

    float similarity(std::size_t q, float sumX, float sumXY) const
    {
        float mx = sumX * inverseWeight_[q];
        float cov = sumXY * inverseWeight_[q] - mx * meanY_[q];
        return (twiceMeanY_[q] * mx + c1f) * (2 * cov + c2f) /
               ((mx * mx + meanYSquaredC1_[q]) * (mx - mx * mx + varianceYC2_[q]));
    }
};

}  // namespace

std::vector<std::uint8_t> dimOutlines(const FittedPicture& picture)
{
    const int columns = picture.canvasWidth;
    const std::vector<float> coded = codedPicture(picture);
    // Past the picture's edge (the canvas's, or the bars of a picture shown
    // whole) it goes on as it is at the edge: its edge is no step.
    auto at = [&](int x, int y) {
        x = std::clamp(x, picture.left, picture.left + picture.width - 1);
        y = std::clamp(y, picture.top, picture.top + picture.height - 1);
        return coded[static_cast<std::size_t>(y) * columns + x];
    };
    std::vector<std::uint8_t> outline(coded.size(), 0);
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) {
            float v = at(x, y);
            if (v < 2 * black || v > 0.5f) continue;
            // A step from an even shape to black: two pixels inside within
            // a quarter of this one, two outside all but black.
            auto even = [v](float q) { return q >= 0.75f * v && q <= 1.25f * v; };
            for (int k = 0; k < 4; ++k)
                if (at(x + dx[k], y + dy[k]) < black && at(x + 2 * dx[k], y + 2 * dy[k]) < black &&
                    even(at(x - dx[k], y - dy[k])) && even(at(x - 2 * dx[k], y - 2 * dy[k])))
                    outline[static_cast<std::size_t>(y) * columns + x] = 1;
        }
    return outline;
}

void diffuseCodedHalf(const FittedPicture& picture, std::uint8_t* lit)
{
    const int columns = picture.canvasWidth;
    std::fill(lit, lit + static_cast<std::size_t>(columns) * picture.canvasHeight, 0);
    // The rectangle with a spare column on each side and a spare row.
    const int w = picture.width, h = picture.height, stride = w + 2;
    std::vector<float> field(static_cast<std::size_t>(stride) * (h + 1), 0.0f);
    auto at = [&](int x, int y) -> float& { return field[static_cast<std::size_t>(y) * stride + x + 1]; };
    const std::vector<float> coded = codedPicture(picture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(x, y) = coded[static_cast<std::size_t>(picture.top + y) * columns + picture.left + x];
    for (int y = 0; y < h; ++y) {
        int step = y % 2 == 0 ? 1 : -1;
        int x = step > 0 ? 0 : w - 1;
        for (int n = 0; n < w; ++n, x += step) {
            float old = at(x, y);
            bool on = old > 0.5f;
            lit[static_cast<std::size_t>(picture.top + y) * columns + picture.left + x] = on;
            float error = (old - (on ? 1.0f : 0.0f)) * 0.5f;
            if (x + step >= 0 && x + step < w) at(x + step, y) += error * (7.0f / 16);
            if (x - step >= 0 && x - step < w) at(x - step, y + 1) += error * (3.0f / 16);
            at(x, y + 1) += error * (5.0f / 16);
            if (x + step >= 0 && x + step < w) at(x + step, y + 1) += error * (1.0f / 16);
        }
    }
}

std::vector<std::uint8_t> startForStructure(const FittedPicture& picture, std::uint8_t* lit)
{
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    diffuseCodedHalf(picture, lit);
    // Where the picture is flat, the even pattern of diffusion in linear
    // light, kept: there is no structure to keep, and a search for it would
    // clump the pixels of an even tone.
    std::vector<std::uint8_t> even(static_cast<std::size_t>(columns) * rows), flat(even.size(), 0);
    diffuseFloydSteinberg(picture, even.data());
    const std::vector<float> coded = codedPicture(picture);
    const Window& w = window();
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) {
            double weights = 0, sum = 0, squares = 0;
            for (int qy = std::max(0, y - radius); qy <= std::min(rows - 1, y + radius); ++qy)
                for (int qx = std::max(0, x - radius); qx <= std::min(columns - 1, x + radius); ++qx) {
                    double g = w.at[qy - y + radius][qx - x + radius], v = coded[static_cast<std::size_t>(qy) * columns + qx];
                    weights += g;
                    sum += g * v;
                    squares += g * v * v;
                }
            double mean = sum / weights, variance = squares / weights - mean * mean;
            std::size_t p = static_cast<std::size_t>(y) * columns + x;
            if (variance < flatVariance) {
                // All but black and all but white are clean; in between, the
                // light's even pattern.
                lit[p] = mean < cleanDark ? 0 : mean > 1 - cleanDark ? 1 : even[p];
                flat[p] = 1;
            }
        }
    return flat;
}

void refineForStructure(const FittedPicture& picture, std::uint8_t* lit, double toneWeight, int maxPasses,
                        const std::vector<std::uint8_t>* fixed)
{
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    // The outlines of dim shapes are drawn whole, and stay.
    const std::vector<std::uint8_t> outline = dimOutlines(picture);
    for (std::size_t p = 0; p < outline.size(); ++p)
        if (outline[p]) lit[p] = 1;
    Similarity similarity(picture, lit);
    BlurredLightError light(picture, lit);
    const double self = BlurredLightError::shared(0, 0);
    // A change is taken where the structure it gains outweighs the light it
    // costs; a pixel is looked at again only when a change came near it.
    std::vector<unsigned char> stale(static_cast<std::size_t>(columns) * rows, 1);
    const int near = std::max(2 * radius, BlurredLightError::reach);
    for (int pass = 0; pass < maxPasses; ++pass) {
        int changes = 0;
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x) {
                std::size_t p = static_cast<std::size_t>(y) * columns + x;
                if (!stale[p] || outline[p] || (fixed != nullptr && (*fixed)[p])) continue;
                stale[p] = 0;
                float a = lit[p] ? -1.0f : 1.0f;
                // Structure gained, light and each pixel's own stored value
                // kept: a pixel far from its value (a dot in a dark ground)
                // must earn its place.
                double gain = similarity.toggleChange(x, y, a) - toneWeight * (2 * a * light.cross(x, y) + self) -
                              ownWeight * a * (1 - 2 * similarity.coded(x, y));
                if (gain <= 1e-6) continue;
                lit[p] = !lit[p];
                similarity.toggle(x, y, a);
                light.toggle(x, y, a);
                for (int qy = std::max(0, y - near); qy <= std::min(rows - 1, y + near); ++qy)
                    std::fill(&stale[static_cast<std::size_t>(qy) * columns + std::max(0, x - near)],
                              &stale[static_cast<std::size_t>(qy) * columns + std::min(columns - 1, x + near)] + 1, 1);
                ++changes;
            }
        if (changes == 0) break;
    }
}
