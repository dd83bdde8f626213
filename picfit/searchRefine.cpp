#include "searchRefine.h"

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
    const int side = displaySide;
    // crossError[p]: the error (lit - light) correlated with the blur's
    // autocorrelation, at p. Toggling p by a (+1 on, -1 off) changes the
    // squared blurred error by 2 a crossError[p] + c(0, 0).
    std::vector<double> error(side * side), crossError(side * side, 0.0);
    for (int i = 0; i < side * side; ++i) error[i] = lit[i] - picture.light[i];
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double sum = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    int qx = x + dx, qy = y + dy;
                    if (qx >= 0 && qx < side && qy >= 0 && qy < side) sum += error[qy * side + qx] * c(dx, dy);
                }
            crossError[y * side + x] = sum;
        }
    auto spread = [&](int x, int y, double amount) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                int qx = x + dx, qy = y + dy;
                if (qx >= 0 && qx < side && qy >= 0 && qy < side) crossError[qy * side + qx] += amount * c(dx, dy);
            }
    };

    const double self = c(0, 0);
    for (int pass = 0; pass < maxPasses; ++pass) {
        int changes = 0;
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x) {
                int p = y * side + x;
                double a = lit[p] ? -1.0 : 1.0;
                // The toggle, then each swap with a neighbour of the other tone.
                double best = 2 * a * crossError[p] + self;
                int bestX = -1, bestY = -1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int qx = x + dx, qy = y + dy;
                        if ((dx == 0 && dy == 0) || !picture.inside(qx, qy)) continue;
                        int q = qy * side + qx;
                        if (lit[q] == lit[p]) continue;
                        double change = 2 * a * crossError[p] - 2 * a * crossError[q] + 2 * self - 2 * c(dx, dy);
                        if (change < best) {
                            best = change;
                            bestX = qx;
                            bestY = qy;
                        }
                    }
                if (best >= -1e-9) continue;
                lit[p] = !lit[p];
                spread(x, y, a);
                if (bestX >= 0) {
                    lit[bestY * side + bestX] = !lit[bestY * side + bestX];
                    spread(bestX, bestY, -a);
                }
                ++changes;
            }
        if (changes == 0) break;
    }
}
