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

namespace {

// How the source pixels of a line of n fall on a line of m display pixels
// (m at most n): source pixel j spans [j m / n, (j + 1) m / n) of the
// display's line, within display pixel `first`, or across it and the next:
// `part` of it in `first`, `rest` in the next (exact fractions of m / n).
struct AreaShare {
    int first;
    float part, rest;
};

std::vector<AreaShare> areaShares(int n, int m)
{
    std::vector<AreaShare> shares(n);
    for (int j = 0; j < n; ++j) {
        const long long start = static_cast<long long>(j) * m, end = start + m, first = start / n;
        const long long edge = (first + 1) * n;  // where display pixel first ends, times n
        shares[j].first = static_cast<int>(first);
        if (end <= edge) {
            shares[j].part = static_cast<float>(static_cast<double>(m) / n);
            shares[j].rest = 0.0f;
        } else {
            shares[j].part = static_cast<float>(static_cast<double>(edge - start) / n);
            shares[j].rest = static_cast<float>(static_cast<double>(end - edge) / n);
        }
    }
    return shares;
}

// Shrinks fromW x fromH values, handed over a row at a time by
// `row(y, values)`, to toW x toH (each no larger) by area: each display
// pixel is the mean of the source it covers, a source pixel across its
// edge counted by how much of it falls inside. Rows are summed into the
// display's rows as they come, then the columns of those: the source is
// read once and never held whole.
template <class Row>
void shrinkByArea(int fromW, int fromH, int toW, int toH, Row row, float* to, int toStride)
{
    const std::vector<AreaShare> down = areaShares(fromH, toH), across = areaShares(fromW, toW);
    std::vector<float> values(fromW), rows(static_cast<std::size_t>(toH) * fromW, 0.0f);
    for (int y = 0; y < fromH; ++y) {
        row(y, values.data());
        const AreaShare share = down[y];
        float* first = &rows[static_cast<std::size_t>(share.first) * fromW];
        for (int x = 0; x < fromW; ++x) first[x] += share.part * values[x];
        if (share.rest > 0.0f)
            for (int x = 0; x < fromW; ++x) first[fromW + x] += share.rest * values[x];
    }
    for (int y = 0; y < toH; ++y) {
        const float* from = &rows[static_cast<std::size_t>(y) * fromW];
        float* out = to + static_cast<std::size_t>(y) * toStride;
        std::fill(out, out + toW, 0.0f);
        for (int x = 0; x < fromW; ++x) {
            const AreaShare share = across[x];
            out[share.first] += share.part * from[x];
            if (share.rest > 0.0f) out[share.first + 1] += share.rest * from[x];
        }
        for (int x = 0; x < toW; ++x) out[x] = std::clamp(out[x], 0.0f, 1.0f);
    }
}

}  // namespace

FittedPicture fitPicture(const unsigned char* rgba, int w, int h, FitMode mode, std::vector<float>* coverage)
{
    if (mode == FitMode::autoFrame) mode = FitMode::contain;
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
    const std::size_t offset = static_cast<std::size_t>(fitted.top) * displaySide + fitted.left;

    // A picture that shrinks on both axes (the commonest: photos, art and
    // sheets far larger than the display) is averaged by area straight from
    // its pixels, its light worked out row by row.
    if (fitted.width <= fromW && fitted.height <= fromH && !(fitted.width == fromW && fitted.height == fromH)) {
        const unsigned char* corner = rgba + (static_cast<std::size_t>(fromY) * w + fromX) * 4;
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
        fitted.light.assign(displaySide * displaySide, 0.0f);
        shrinkByArea(fromW, fromH, fitted.width, fitted.height,
                     [&](int y, float* values) { luminancesOverBlack(corner + y * rowBytes, fromW, values); },
                     fitted.light.data() + offset, displaySide);
        if (coverage != nullptr) {
            coverage->assign(displaySide * displaySide, 0.0f);
            shrinkByArea(fromW, fromH, fitted.width, fitted.height,
                         [&](int y, float* values) {
                             const unsigned char* p = corner + y * rowBytes;
                             for (int x = 0; x < fromW; ++x) values[x] = p[x * 4 + 3] / 255.0f;
                         },
                         coverage->data() + offset, displaySide);
        }
        return fitted;
    }

    // Every element is written at once, so none is zeroed first.
    std::size_t count = static_cast<std::size_t>(w) * h;
    std::unique_ptr<float[]> source(new float[count]);
    luminancesOverBlack(rgba, count, source.get());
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
        // library's default filter for enlarging (stb_image_resize).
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

