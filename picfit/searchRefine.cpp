#include "searchRefine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int blurRadius = 3;                         // the Gaussian, cut at 3 sigma
constexpr int reach = 2 * blurRadius;                 // of its autocorrelation
constexpr int reachSide = 2 * reach + 1;

// The autocorrelation of the blur: how much blurred light two pixels d
// apart share. A toggle's effect on the squared blurred error follows from
// it alone.
struct Autocorrelation {
    double at[reachSide][reachSide];
    Autocorrelation()
    {
        double g[2 * blurRadius + 1][2 * blurRadius + 1], total = 0;
        for (int y = -blurRadius; y <= blurRadius; ++y)
            for (int x = -blurRadius; x <= blurRadius; ++x)
                total += g[y + blurRadius][x + blurRadius] = std::exp(-(x * x + y * y) / 2.0);
        for (auto& row : g)
            for (double& value : row) value /= total;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                double sum = 0;
                for (int y = -blurRadius; y <= blurRadius; ++y)
                    for (int x = -blurRadius; x <= blurRadius; ++x) {
                        int y2 = y + dy, x2 = x + dx;
                        if (y2 >= -blurRadius && y2 <= blurRadius && x2 >= -blurRadius && x2 <= blurRadius)
                            sum += g[y + blurRadius][x + blurRadius] * g[y2 + blurRadius][x2 + blurRadius];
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

void refineBySearch(const FittedPicture& picture, DisplayPixels lit, int maxPasses)
{
    const Autocorrelation& c = autocorrelation();
    constexpr int side = displaySide;
    // crossError: the error (lit - light) correlated with the blur's
    // autocorrelation, on the display and a margin of `reach` (where
    // nothing is read, so that spreading a change needs no bounds checks).
    // Toggling p by a (+1 on, -1 off) changes the squared blurred error by
    // 2 a crossError[p] + c(0, 0).
    constexpr int stride = side + 2 * reach;
    std::vector<double> crossError(stride * stride, 0.0);
    auto at = [&](int x, int y) -> double& { return crossError[(y + reach) * stride + x + reach]; };
    {
        // The autocorrelation of a Gaussian is the Gaussian applied twice,
        // and each application splits into rows and columns.
        double g[2 * blurRadius + 1], total = 0;
        for (int i = -blurRadius; i <= blurRadius; ++i) total += g[i + blurRadius] = std::exp(-i * i / 2.0);
        for (double& w : g) w /= total;
        constexpr int wide = side + 2 * blurRadius;  // the blurred error reaches blurRadius past the display
        std::vector<double> error(side * side), rows(side * wide, 0.0), once(wide * wide, 0.0), twice(wide * side, 0.0);
        for (int i = 0; i < side * side; ++i) error[i] = lit[i] - picture.light[i];
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < wide; ++x)
                for (int k = -blurRadius; k <= blurRadius; ++k) {
                    int from = x - blurRadius + k;
                    if (from >= 0 && from < side) rows[y * wide + x] += g[k + blurRadius] * error[y * side + from];
                }
        for (int y = 0; y < wide; ++y)
            for (int x = 0; x < wide; ++x)
                for (int k = -blurRadius; k <= blurRadius; ++k) {
                    int from = y - blurRadius + k;
                    if (from >= 0 && from < side) once[y * wide + x] += g[k + blurRadius] * rows[from * wide + x];
                }
        for (int y = 0; y < wide; ++y)
            for (int x = 0; x < side; ++x)
                for (int k = -blurRadius; k <= blurRadius; ++k)
                    twice[y * side + x] += g[k + blurRadius] * once[y * wide + x + blurRadius + k];
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                double sum = 0;
                for (int k = -blurRadius; k <= blurRadius; ++k)
                    sum += g[k + blurRadius] * twice[(y + blurRadius + k) * side + x];
                at(x, y) = sum;
            }
    }
    auto spread = [&](int x, int y, double amount) {
        for (int dy = -reach; dy <= reach; ++dy) {
            double* row = &at(x - reach, y + dy);
            const double* weights = c.at[dy + reach];
            for (int dx = 0; dx < reachSide; ++dx) row[dx] += amount * weights[dx];
        }
    };

    // A pixel is looked at again only when a change since its last look
    // came within reach of it: elsewhere nothing it depends on has moved.
    std::vector<unsigned char> stale(side * side, 1);
    auto touch = [&](int x, int y) {
        for (int qy = std::max(0, y - reach - 1); qy <= std::min(side - 1, y + reach + 1); ++qy)
            for (int qx = std::max(0, x - reach - 1); qx <= std::min(side - 1, x + reach + 1); ++qx)
                stale[qy * side + qx] = 1;
    };

    const double self = c(0, 0);
    for (int pass = 0; pass < maxPasses; ++pass) {
        int changes = 0;
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x) {
                int p = y * side + x;
                if (!stale[p]) continue;
                stale[p] = 0;
                double a = lit[p] ? -1.0 : 1.0;
                double here = at(x, y);
                // The toggle, then each swap with a neighbour of the other tone.
                double best = 2 * a * here + self;
                int bestX = -1, bestY = -1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int qx = x + dx, qy = y + dy;
                        if ((dx == 0 && dy == 0) || !picture.inside(qx, qy)) continue;
                        if (lit[qy * side + qx] == lit[p]) continue;
                        double change = 2 * a * (here - at(qx, qy)) + 2 * self - 2 * c(dx, dy);
                        if (change < best) {
                            best = change;
                            bestX = qx;
                            bestY = qy;
                        }
                    }
                if (best >= -1e-9) continue;
                lit[p] = !lit[p];
                spread(x, y, a);
                touch(x, y);
                if (bestX >= 0) {
                    lit[bestY * side + bestX] = !lit[bestY * side + bestX];
                    spread(bestX, bestY, -a);
                    touch(bestX, bestY);
                }
                ++changes;
            }
        if (changes == 0) break;
    }
}
