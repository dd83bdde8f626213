/*
 * Turns the linear light of a fitted picture into one on/off byte per canvas pixel, by error
 * diffusion, by a repeating pattern of thresholds or by a single cut-off. The four conversions
 * first zero the whole canvas, then write only the picture's rectangle. The two diffusers work on
 * a padded copy of the light, because they change pixels not yet visited. otsuThreshold writes no
 * pixels; it returns a stored level that can be passed to plainThreshold. The caller's buffer must
 * hold canvasWidth * canvasHeight bytes, and the rectangle must lie inside the canvas.
 */
#include "toneMethods.h"

#include <cstring>
#include <vector>

#include "linearLight.h"

namespace {

// The picture's rectangle with room for the spread error on every side.
struct ErrorField {
    // Declared before the vector because members are initialised in declaration order and its size
    // is computed from them.
    int width, height;
    std::vector<float> value;
    ErrorField(const FittedPicture& picture)
        : width(picture.width), height(picture.height), value(static_cast<std::size_t>(width + 4) * (height + 2))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at(x, y) = picture.light[static_cast<std::size_t>(picture.top + y) * picture.canvasWidth + picture.left + x];
    }
    // Valid for x from -2 to width + 1 and y from 0 to height + 1; the offset of 2 makes the left
    // margin addressable.
    float& at(int x, int y) { return value[static_cast<std::size_t>(y) * (width + 4) + x + 2]; }
};

void clear(const FittedPicture& picture, std::uint8_t* lit)
{
    std::memset(lit, 0, static_cast<std::size_t>(picture.canvasWidth) * picture.canvasHeight);
}

// The index of canvas pixel (x, y).
std::size_t pixel(const FittedPicture& picture, int x, int y)
{
    return static_cast<std::size_t>(y) * picture.canvasWidth + x;
}

}  // namespace

void diffuseFloydSteinberg(const FittedPicture& picture, std::uint8_t* lit)
{
    clear(picture, lit);
    ErrorField field(picture);
    for (int y = 0; y < field.height; ++y) {
        // Odd rows run right to left. The weights follow the step, so the 7/16 share always goes
        // to a pixel not yet visited.
        int step = y % 2 == 0 ? 1 : -1;
        int x = step > 0 ? 0 : field.width - 1;
        for (int n = 0; n < field.width; ++n, x += step) {
            float old = field.at(x, y);
            bool on = old > 0.5f;
            lit[pixel(picture, picture.left + x, picture.top + y)] = on;
            // For example, an old value of 0.6 is lit and leaves an error of -0.4, so the pixel
            // ahead gets -0.175.
            float error = old - (on ? 1.0f : 0.0f);
            // What falls outside the rectangle is lost.
            bool ahead = x + step >= 0 && x + step < field.width, behind = x - step >= 0 && x - step < field.width;
            if (ahead) field.at(x + step, y) += error * (7.0f / 16);
            if (behind) field.at(x - step, y + 1) += error * (3.0f / 16);
            // Needs no bounds check: on the last row it lands in a spare row.
            field.at(x, y + 1) += error * (5.0f / 16);
            if (ahead) field.at(x + step, y + 1) += error * (1.0f / 16);
        }
    }
}

void diffuseAtkinson(const FittedPicture& picture, std::uint8_t* lit)
{
    clear(picture, lit);
    ErrorField field(picture);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x) {
            float old = field.at(x, y);
            bool on = old > 0.5f;
            lit[pixel(picture, picture.left + x, picture.top + y)] = on;
            // With an old value of 0.4 the pixel stays dark and the share is 0.05: six shares pass
            // on 0.3 and the remaining 0.1 is dropped.
            float share = (old - (on ? 1.0f : 0.0f)) / 8;
            // The field has two spare columns on each side and two spare rows.
            field.at(x + 1, y) += share;
            field.at(x + 2, y) += share;
            field.at(x - 1, y + 1) += share;
            field.at(x, y + 1) += share;
            field.at(x + 1, y + 1) += share;
            field.at(x, y + 2) += share;
        }
}

int bayerLevel(int x, int y)
{
    // M(2n)(x, y) = 4 M(n)(x mod n, y mod n) + M(2)(x div n, y div n), with
    // M(2) = {{0, 2}, {3, 1}}: the lowest bits of x and y weigh the most.
    int level = 0;
    for (int bit = 0; bit < 3; ++bit) {
        int xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        // Bit 0 is handled first and so ends up in the top two bits. At (1, 0) it gives 2, shifted
        // twice to 32; at (0, 1) it gives 3, hence 48.
        level = (level << 2) | ((xb ^ yb) << 1) | yb;
    }
    return level;
}

void orderedDither(const FittedPicture& picture, std::uint8_t* lit)
{
    clear(picture, lit);
    // Canvas coordinates index the matrix, so the pattern is anchored to the canvas corner, not to
    // the rectangle. The half step keeps light 0 fully dark and light 1 fully lit, as 64 > 63.5.
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x)
            lit[pixel(picture, x, y)] = picture.light[pixel(picture, x, y)] * 64.0f > bayerLevel(x % 8, y % 8) + 0.5f;
}

void plainThreshold(const FittedPicture& picture, int threshold, std::uint8_t* lit)
{
    clear(picture, lit);
    // Converting the threshold once lets the loop compare linear values directly, with no
    // conversion per pixel.
    const float above = lightAboveCode(threshold);
    for (int y = picture.top; y < picture.top + picture.height; ++y) {
        const float* light = &picture.light[pixel(picture, picture.left, y)];
        std::uint8_t* row = lit + pixel(picture, picture.left, y);
        for (int x = 0; x < picture.width; ++x) row[x] = light[x] > above;
    }
}

int otsuThreshold(const FittedPicture& picture)
{
    double histogram[256] = {};
    for (int y = picture.top; y < picture.top + picture.height; ++y)
        for (int x = picture.left; x < picture.left + picture.width; ++x)
            histogram[codeFromLinear(picture.light[pixel(picture, x, y)])] += 1;
    double total = 0, sum = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[level];
        sum += level * histogram[level];
    }
    // Between-class variance of the classes [0, t] and [t + 1, 255]; of
    // equal ones, the middle of the run of best thresholds.
    double below = 0, belowSum = 0, best = -1;
    int first = 0, last = 0;
    // Stops at 254, since at 255 the upper class would be empty.
    for (int t = 0; t < 255; ++t) {
        below += histogram[t];
        belowSum += t * histogram[t];
        double above = total - below;
        if (below == 0 || above == 0) continue;
        double meanBelow = belowSum / below, meanAbove = (sum - belowSum) / above;
        // Weighted by pixel counts rather than fractions; the constant factor does not change
        // which t wins.
        double variance = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // The relative tolerance keeps rounding noise from breaking up a run of equal variances.
        if (variance > best * (1 + 1e-12)) {
            best = variance;
            first = last = t;
        } else if (variance >= best * (1 - 1e-12)) {
            last = t;
        }
    }
    // With half the pixels at 10 and half at 20, t from 10 to 19 ties and the result is 14. A
    // picture of one level, or an empty one, never has two filled classes and gets 127.
    return best < 0 ? 127 : (first + last) / 2;
}
