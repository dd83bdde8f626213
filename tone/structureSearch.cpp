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
// Objects on a dark ground (structureTargets).
constexpr double darkGround = 0.25;   // of the picture all but black, at least
constexpr double brightest = 0.95;    // the share of the object's stored values at or below its bright end
constexpr double dimObject = 0.4;     // a bright end below this is stretched
constexpr double stretchedTo = 0.6;   // where it goes
constexpr double mostStretch = 2.0;   // and by at most
constexpr double midTone = 0.9;       // below this bright end an object's light is lifted
constexpr double liftPower = 1.6;     // the light kept near is at least the stored value to this power

// The picture's stored values, 0 to 1, a pixel of the canvas each.
std::vector<float> codedPicture(const FittedPicture& picture)
{
    std::vector<float> coded(picture.light.size());
    for (std::size_t i = 0; i < coded.size(); ++i) coded[i] = codeFromLinear(picture.light[i]) / 255.0f;
    return coded;
}

constexpr int lanes = 8;  // windows of a row worked out side by side: a window's five and three of no weight

// The taps of the window's Gaussian along a row (or down a column); the
// window is their product.
struct Taps {
    double at[windowSide];
    Taps()
    {
        for (int d = -radius; d <= radius; ++d) at[d + radius] = std::exp(-(d * d) / 4.5);
    }
};

const Taps& taps()
{
    static const Taps t;
    return t;
}

// The window's weights as five rows of `lanes`, the last three 0.
struct Rows {
    float at[windowSide][lanes];
    Rows()
    {
        const Taps& t = taps();
        for (int dy = 0; dy < windowSide; ++dy)
            for (int dx = 0; dx < lanes; ++dx)
                at[dy][dx] = dx < windowSide ? static_cast<float>(t.at[dy] * t.at[dx]) : 0.0f;
    }
};

const Rows& windowRows()
{
    static const Rows r;
    return r;
}

// Sums over every window of the canvas, cut at its edge: out gets, for
// each pixel, the sum of g * v over the window around it. The Gaussian is
// the product of its taps along a row and down a column, and so is its
// part inside the canvas: the sums are made along the rows (`along` holds
// them), then down the columns.
void windowSums(const double* values, int columns, int rows, double* along, double* out)
{
    const Taps& t = taps();
    const double t0 = t.at[0], t1 = t.at[1], t2 = t.at[2];
    for (int y = 0; y < rows; ++y) {
        const double* v = values + static_cast<std::size_t>(y) * columns;
        double* a = along + static_cast<std::size_t>(y) * columns;
        for (int x = radius; x < columns - radius; ++x)
            a[x] = t2 * v[x] + t1 * (v[x - 1] + v[x + 1]) + t0 * (v[x - 2] + v[x + 2]);
        for (int x = 0; x < columns; x = x == radius - 1 ? std::max(radius, columns - radius) : x + 1) {
            double sum = 0;  // a column near the edge, its window cut
            for (int dx = std::max(-radius, -x); dx <= std::min(radius, columns - 1 - x); ++dx)
                sum += t.at[dx + radius] * v[x + dx];
            a[x] = sum;
        }
    }
    for (int y = 0; y < rows; ++y) {
        double* to = out + static_cast<std::size_t>(y) * columns;
        std::fill(to, to + columns, 0.0);
        for (int dy = std::max(-radius, -y); dy <= std::min(radius, rows - 1 - y); ++dy) {
            const double g = t.at[dy + radius];
            const double* from = along + static_cast<std::size_t>(y + dy) * columns;
            for (int x = 0; x < columns; ++x) to[x] += g * from[x];
        }
    }
}

// The weight of the window around each pixel of a line of n (a row, or a
// column) that falls inside: the window's weight at (x, y) is the product
// of the two.
std::vector<double> weightsInside(int n)
{
    const Taps& t = taps();
    std::vector<double> weights(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int d = std::max(-radius, -i); d <= std::min(radius, n - 1 - i); ++d) weights[i] += t.at[d + radius];
    return weights;
}

// The statistics of every window, kept up to date as pixels toggle: the
// windows are Gaussian, cut at the canvas's edge and weighed by what falls
// inside. x is the two-tone picture (0 or 1, so its mean square is its
// mean), y the picture's stored coding (0 to 1). Each window's numbers are
// kept in arrays of their own, with a margin of windows around the canvas
// that weigh nothing (their SSIM stays 1, whatever a toggle adds to their
// sums): the 25 windows around any pixel are read as five rows of eight
// (the last three of no weight), side by side, without a check of the edge.
class Similarity {
public:
    Similarity(const FittedPicture& picture, const std::vector<float>& coded, const std::uint8_t* lit)
        : columns_(picture.canvasWidth), rows_(picture.canvasHeight), stride_(columns_ + 2 * radius + lanes),
          count_(static_cast<std::size_t>(stride_) * (rows_ + 2 * radius)), y_(coded), inverseWeight_(count_, 0.0f),
          meanY_(count_, 0.0f), twiceMeanY_(count_, 0.0f), meanYSquaredC1_(count_, c1f), varianceYC2_(count_, c2f),
          sumX_(count_, 0.0f), sumXY_(count_, 0.0f), ssim_(count_, 0.0f)
    {
        // Four planes of the picture (y, y squared, x, x y), then their sums.
        const std::size_t pixels = static_cast<std::size_t>(columns_) * rows_;
        std::vector<double> planes(4 * pixels), sums(4 * pixels), along(pixels);
        double *ys = planes.data(), *yys = ys + pixels, *xs = yys + pixels, *xys = xs + pixels;
        for (std::size_t p = 0; p < pixels; ++p) {
            ys[p] = y_[p];
            yys[p] = ys[p] * ys[p];
            xs[p] = lit[p];
            xys[p] = lit[p] * ys[p];
        }
        for (int k = 0; k < 4; ++k) windowSums(&planes[k * pixels], columns_, rows_, along.data(), &sums[k * pixels]);
        const double *sumY = sums.data(), *sumYY = sumY + pixels, *sumX = sumYY + pixels, *sumXY = sumX + pixels;
        const std::vector<double> across = weightsInside(columns_), down = weightsInside(rows_);
        for (int qy = 0; qy < rows_; ++qy)
            for (int qx = 0; qx < columns_; ++qx) {
                const std::size_t p = static_cast<std::size_t>(qy) * columns_ + qx, q = index(qx, qy);
                const double weight = across[qx] * down[qy], my = sumY[p] / weight;
                inverseWeight_[q] = static_cast<float>(1 / weight);
                meanY_[q] = static_cast<float>(my);
                twiceMeanY_[q] = static_cast<float>(2 * my);
                meanYSquaredC1_[q] = static_cast<float>(my * my + c1);
                varianceYC2_[q] = static_cast<float>(std::max(0.0, sumYY[p] / weight - my * my) + c2);
                sumX_[q] = static_cast<float>(sumX[p]);
                sumXY_[q] = static_cast<float>(sumXY[p]);
            }
        for (std::size_t q = 0; q < count_; ++q) ssim_[q] = similarity(q, sumX_[q], sumXY_[q]);
    }

    // The stored value of pixel (x, y), 0 to 1.
    float coded(int x, int y) const { return y_[static_cast<std::size_t>(y) * columns_ + x]; }

    // The change of the sum of every window's SSIM if pixel (x, y) went by
    // `a` (+1 on, -1 off).
    double toggleChange(int x, int y, float a) const
    {
        const Rows& w = windowRows();
        const float ay = a * coded(x, y);
        float change[lanes] = {};
        for (int dy = 0; dy < windowSide; ++dy) {
            const std::size_t q = index(x - radius, y - radius + dy);
            const float* g = w.at[dy];
            for (int i = 0; i < lanes; ++i)
                change[i] += similarity(q + i, sumX_[q + i] + a * g[i], sumXY_[q + i] + ay * g[i]) - ssim_[q + i];
        }
        double total = 0;
        for (float c : change) total += c;
        return total;
    }

    void toggle(int x, int y, float a)
    {
        const Rows& w = windowRows();
        const float ay = a * coded(x, y);
        for (int dy = 0; dy < windowSide; ++dy) {
            const std::size_t q = index(x - radius, y - radius + dy);
            const float* g = w.at[dy];
            for (int i = 0; i < lanes; ++i) {
                sumX_[q + i] += a * g[i];
                sumXY_[q + i] += ay * g[i];
                ssim_[q + i] = similarity(q + i, sumX_[q + i], sumXY_[q + i]);
            }
        }
    }

private:
    int columns_, rows_, stride_;
    std::size_t count_;
    std::vector<float> y_;
    // What a window's SSIM needs of the picture, worked out once.
    std::vector<float> inverseWeight_, meanY_, twiceMeanY_, meanYSquaredC1_, varianceYC2_;
    std::vector<float> sumX_, sumXY_, ssim_;

    // The window around canvas pixel (x, y), x and y from -radius on.
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y + radius) * stride_ + x + radius; }

    float similarity(std::size_t q, float sumX, float sumXY) const
    {
        float mx = sumX * inverseWeight_[q];
        float cov = sumXY * inverseWeight_[q] - mx * meanY_[q];
        return (twiceMeanY_[q] * mx + c1f) * (2 * cov + c2f) /
               ((mx * mx + meanYSquaredC1_[q]) * (mx - mx * mx + varianceYC2_[q]));
    }
};

}  // namespace

namespace {

std::vector<std::uint8_t> outlinesOf(const FittedPicture& picture, const std::vector<float>& coded)
{
    const int columns = picture.canvasWidth;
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

void diffuseHalf(const FittedPicture& picture, const std::vector<float>& coded, std::uint8_t* lit)
{
    const int columns = picture.canvasWidth;
    std::fill(lit, lit + static_cast<std::size_t>(columns) * picture.canvasHeight, 0);
    // The rectangle with a spare column on each side and a spare row.
    const int w = picture.width, h = picture.height, stride = w + 2;
    std::vector<float> field(static_cast<std::size_t>(stride) * (h + 1), 0.0f);
    auto at = [&](int x, int y) -> float& { return field[static_cast<std::size_t>(y) * stride + x + 1]; };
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

}  // namespace

StructureTargets structureTargets(const FittedPicture& picture)
{
    std::vector<float> coded = codedPicture(picture), object;
    StructureTargets targets{picture, picture, outlinesOf(picture, coded), coded};
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) {
            float v = coded[static_cast<std::size_t>(y) * picture.canvasWidth + x];
            if (v >= black) object.push_back(v);
        }
    const std::size_t all = static_cast<std::size_t>(picture.width) * picture.height;
    if (object.empty() || all - object.size() < darkGround * all) return targets;
    auto bright = object.begin() + static_cast<std::ptrdiff_t>(brightest * (object.size() - 1));
    std::nth_element(object.begin(), bright, object.end());
    if (*bright < dimObject) {
        const float stretch = static_cast<float>(std::min(mostStretch, stretchedTo / *bright));
        for (std::size_t i = 0; i < coded.size(); ++i) {
            coded[i] = std::min(1.0f, coded[i] * stretch);
            const double v = coded[i];  // the coding's curve in double, as linearLight works out its table
            targets.structure.light[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        targets.coded = codedPicture(targets.structure);
    }
    if (*bright >= midTone) return targets;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        float lifted = coded[i] < black ? 0.0f : static_cast<float>(std::pow(coded[i], liftPower));
        targets.light.light[i] = std::max(targets.structure.light[i], lifted);
    }
    return targets;
}

std::vector<std::uint8_t> dimOutlines(const FittedPicture& picture) { return outlinesOf(picture, codedPicture(picture)); }

void diffuseCodedHalf(const FittedPicture& picture, std::uint8_t* lit) { diffuseHalf(picture, codedPicture(picture), lit); }

std::vector<std::uint8_t> startForStructure(const StructureTargets& targets, std::uint8_t* lit)
{
    const FittedPicture& picture = targets.structure;
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    const std::vector<float>& coded = targets.coded;
    diffuseHalf(picture, coded, lit);
    // Where the picture is flat, the even pattern of diffusion in linear
    // light, kept: there is no structure to keep, and a search for it would
    // clump the pixels of an even tone.
    std::vector<std::uint8_t> even(static_cast<std::size_t>(columns) * rows), flat(even.size(), 0);
    diffuseFloydSteinberg(targets.light, even.data());
    const std::size_t pixels = coded.size();
    std::vector<double> values(coded.begin(), coded.end()), squared(pixels), along(pixels), sums(pixels), squares(pixels);
    for (std::size_t p = 0; p < pixels; ++p) squared[p] = values[p] * values[p];
    windowSums(values.data(), columns, rows, along.data(), sums.data());
    windowSums(squared.data(), columns, rows, along.data(), squares.data());
    const std::vector<double> across = weightsInside(columns), down = weightsInside(rows);
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) {
            std::size_t p = static_cast<std::size_t>(y) * columns + x;
            const double weight = across[x] * down[y];
            double mean = sums[p] / weight, variance = squares[p] / weight - mean * mean;
            if (variance < flatVariance) {
                // All but black and all but white are clean; in between, the
                // light's even pattern.
                lit[p] = mean < cleanDark ? 0 : mean > 1 - cleanDark ? 1 : even[p];
                flat[p] = 1;
            }
        }
    return flat;
}

void refineForStructure(const StructureTargets& targets, std::uint8_t* lit, double toneWeight, int maxPasses,
                        const std::vector<std::uint8_t>* fixed)
{
    const FittedPicture& picture = targets.structure;
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    // The outlines of dim shapes are drawn whole, and stay.
    const std::vector<float>& coded = targets.coded;
    const std::vector<std::uint8_t>& outline = targets.outline;
    for (std::size_t p = 0; p < outline.size(); ++p)
        if (outline[p]) lit[p] = 1;
    Similarity similarity(picture, coded, lit);
    BlurredLightError light(targets.light, lit);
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
