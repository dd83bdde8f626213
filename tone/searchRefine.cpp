#include "searchRefine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int blurRadius = 3;                         // the Gaussian, cut at 3 sigma
constexpr int reach = BlurredLightError::reach;       // of its autocorrelation
constexpr int reachSide = 2 * reach + 1;

// The taps of the Gaussian of sigma 1, cut at 3 sigma, summing to 1; the
// two-dimensional blur is their product along rows and down columns.
struct GaussianTaps {
    double at[2 * blurRadius + 1];
    GaussianTaps()
    {
        double total = 0;
        for (int i = -blurRadius; i <= blurRadius; ++i) total += at[i + blurRadius] = std::exp(-i * i / 2.0);
        for (double& w : at) w /= total;
    }
    double operator()(int i) const { return at[i + blurRadius]; }
};

// The autocorrelation of the blur: how much blurred light two pixels d
// apart share. A toggle's effect on the squared blurred error follows from
// it alone.
struct Autocorrelation {
    double at[reachSide][reachSide];
    Autocorrelation()
    {
        const GaussianTaps g;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                double sum = 0;
                for (int y = -blurRadius; y <= blurRadius; ++y)
                    for (int x = -blurRadius; x <= blurRadius; ++x) {
                        int y2 = y + dy, x2 = x + dx;
                        if (y2 >= -blurRadius && y2 <= blurRadius && x2 >= -blurRadius && x2 <= blurRadius)
                            sum += g(x) * g(y) * g(x2) * g(y2);
                    }
                at[dy + reach][dx + reach] = sum;
            }
    }
    double operator()(int dx, int dy) const { return at[dy + reach][dx + reach]; }
};

const Autocorrelation& autocorrelation()
{
    static const Autocorrelation c;
    return c;
}

}  // namespace

BlurredLightError::BlurredLightError(const FittedPicture& picture, const std::uint8_t* lit)
    : stride_(picture.canvasWidth + 2 * reach),
      cross_(static_cast<std::size_t>(stride_) * (picture.canvasHeight + 2 * reach), 0.0)
{
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    // The autocorrelation of a Gaussian is the Gaussian applied twice, and
    // each application splits into rows and columns. The error is laid in a
    // grid with room for the two blurs to spread into (zeros outside the
    // display), so no loop needs a bounds check.
    const GaussianTaps g;
    constexpr int margin = 2 * blurRadius;
    const int grid = columns + 2 * margin, gridRows = rows + 2 * margin;
    const std::size_t cells = static_cast<std::size_t>(grid) * gridRows;
    std::vector<double> work(4 * cells, 0.0);
    double* error = work.data();
    double* across = error + cells;
    double* once = across + cells;
    double* twice = once + cells;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            error[(y + margin) * grid + x + margin] = lit[y * columns + x] - picture.light[y * columns + x];
    auto blur = [&](const double* from, double* to, int step, int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double* centre = from + y * grid + x;
                double sum = 0;
                for (int k = -blurRadius; k <= blurRadius; ++k) sum += g(k) * centre[k * step];
                to[y * grid + x] = sum;
            }
    };
    // Rows y0..y1 and columns x0..x1 of each step: the inner part is the
    // canvas, the outer the canvas and what the first blur spread into.
    const int innerX0 = margin, innerX1 = margin + columns, outerX0 = blurRadius, outerX1 = grid - blurRadius;
    const int innerY0 = margin, innerY1 = margin + rows, outerY0 = blurRadius, outerY1 = gridRows - blurRadius;
    blur(error, across, 1, innerY0, innerY1, outerX0, outerX1);    // rows of the error: once along
    blur(across, once, grid, outerY0, outerY1, outerX0, outerX1);  // then down: blurred once
    blur(once, across, 1, outerY0, outerY1, innerX0, innerX1);     // along again
    blur(across, twice, grid, innerY0, innerY1, innerX0, innerX1);  // and down: twice
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) at(x, y) = twice[(y + margin) * grid + x + margin];
}

double BlurredLightError::shared(int dx, int dy) { return autocorrelation()(dx, dy); }

void BlurredLightError::toggle(int x, int y, double amount)
{
    const Autocorrelation& c = autocorrelation();
    for (int dy = -reach; dy <= reach; ++dy) {
        double* row = &at(x - reach, y + dy);
        const double* weights = c.at[dy + reach];
        for (int dx = 0; dx < reachSide; ++dx) row[dx] += amount * weights[dx];
    }
}

void refineBySearch(const FittedPicture& picture, std::uint8_t* lit, int maxPasses)
{
    const Autocorrelation& c = autocorrelation();
    const int columns = picture.canvasWidth, rows = picture.canvasHeight;
    BlurredLightError error(picture, lit);
    auto at = [&](int x, int y) { return error.cross(x, y); };
    auto spread = [&](int x, int y, double amount) { error.toggle(x, y, amount); };

    // A pixel is looked at again only when a change since its last look
    // came within reach of it: elsewhere nothing it depends on has moved.
    std::vector<unsigned char> stale(static_cast<std::size_t>(columns) * rows, 1);
    auto touch = [&](int x, int y) {
        for (int qy = std::max(0, y - reach - 1); qy <= std::min(rows - 1, y + reach + 1); ++qy)
            for (int qx = std::max(0, x - reach - 1); qx <= std::min(columns - 1, x + reach + 1); ++qx)
                stale[qy * columns + qx] = 1;
    };

    // The tones with a border: 2 outside the picture's rectangle, so that a
    // neighbour there never counts as one of the other tone.
    const int toneStride = columns + 2;
    std::vector<std::uint8_t> tone(static_cast<std::size_t>(toneStride) * (rows + 2), 2);
    auto toneAt = [&](int x, int y) -> std::uint8_t& { return tone[(y + 1) * toneStride + x + 1]; };
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x) toneAt(x, y) = lit[y * columns + x];

    const double self = c(0, 0);
    // The eight neighbours, and what a swap with each costs beyond the two
    // toggles it is made of.
    constexpr int nx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, ny[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    double swapCost[8];
    for (int k = 0; k < 8; ++k) swapCost[k] = 2 * self - 2 * c(nx[k], ny[k]);
    for (int pass = 0; pass < maxPasses; ++pass) {
        int changes = 0;
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x) {
                int p = y * columns + x;
                if (!stale[p]) continue;
                stale[p] = 0;
                double a = lit[p] ? -1.0 : 1.0;
                double here = at(x, y);
                // The toggle, then each swap with a neighbour of the other tone.
                double best = 2 * a * here + self;
                int bestX = -1, bestY = -1;
                const std::uint8_t other = !lit[p];
                for (int k = 0; k < 8; ++k) {
                    int qx = x + nx[k], qy = y + ny[k];
                    if (toneAt(qx, qy) != other) continue;
                    double change = 2 * a * (here - at(qx, qy)) + swapCost[k];
                    if (change < best) {
                        best = change;
                        bestX = qx;
                        bestY = qy;
                    }
                }
                if (best >= -1e-9) continue;
                lit[p] = !lit[p];
                toneAt(x, y) = lit[p];
                spread(x, y, a);
                touch(x, y);
                if (bestX >= 0) {
                    lit[bestY * columns + bestX] = !lit[bestY * columns + bestX];
                    toneAt(bestX, bestY) = lit[bestY * columns + bestX];
                    spread(bestX, bestY, -a);
                    touch(bestX, bestY);
                }
                ++changes;
            }
        if (changes == 0) break;
    }
}
