// The steps of picfit on pictures whose right result is known: where each
// fit puts the picture, transparency, flat greys, the Bayer pattern, Otsu's
// threshold, pictures that are already two-tone, and the search.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "linearLight.h"
#include "makeCover.h"
#include "searchRefine.h"

namespace {

struct Picture {
    int w, h;
    std::vector<unsigned char> rgba;
    Picture(int width, int height, const std::function<std::array<unsigned char, 4>(int, int)>& pixel)
        : w(width), h(height), rgba(static_cast<std::size_t>(width) * height * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto p = pixel(x, y);
                std::copy(p.begin(), p.end(), rgba.begin() + (y * w + x) * 4);
            }
    }
};

std::array<unsigned char, 4> grey(unsigned char v, unsigned char alpha = 255) { return {v, v, v, alpha}; }

struct Cover {
    DisplayPixels lit;
    bool at(int x, int y) const { return lit[y * displaySide + x] != 0; }
    int count() const
    {
        int n = 0;
        for (auto v : lit) n += v;
        return n;
    }
};

Cover cover(const Picture& picture, CoverOptions options)
{
    Cover c;
    makeCover(picture.rgba.data(), picture.w, picture.h, options, c.lit);
    return c;
}

CoverOptions thresholded(FitMode fit)
{
    CoverOptions options;
    options.fit = fit;
    options.dither = Dither::none;
    options.threshold = 128;
    return options;
}

}  // namespace

TEST(Fit, EachModePutsThePictureWhereItBelongs)
{
    // 32 x 16: bands of 8 columns, white, black, white, black.
    Picture bands(32, 16, [](int x, int) { return grey((x / 8) % 2 == 0 ? 255 : 0); });
    // Display column -> the band it shows, for the rows the picture fills;
    // the columns next to a band's edge are left out (the filter blurs them).
    struct Row {
        FitMode fit;
        int top, bottom;  // rows the picture fills
        int bandWidth;    // on the display
        bool firstLit;
    } rows[] = {
        {FitMode::contain, 16, 48, 16, true},  // 64 x 32, black bars above and below
        {FitMode::cover, 0, 64, 32, false},    // the middle 16 x 16: black band, white band
        {FitMode::stretch, 0, 64, 16, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.fit));
        Cover c = cover(bands, thresholded(r.fit));
        for (int y = 0; y < displaySide; ++y)
            for (int x = 0; x < displaySide; ++x) {
                int inBand = x % r.bandWidth;
                if (inBand < 2 || inBand > r.bandWidth - 3) continue;
                bool inside = y >= r.top && y < r.bottom;
                bool expected = inside && (((x / r.bandWidth) % 2 == 0) == r.firstLit);
                ASSERT_EQ(c.at(x, y), expected) << x << "," << y;
            }
    }
}

TEST(Fit, TransparentPartsAreBlack)
{
    // White everywhere; transparent on the left, half transparent in the
    // middle (half the light: half the pixels lit), opaque on the right.
    Picture picture(96, 96, [](int x, int) { return grey(255, x < 32 ? 0 : x < 64 ? 128 : 255); });
    Cover c = cover(picture, CoverOptions{});
    int left = 0, middle = 0, right = 0;
    for (int y = 0; y < displaySide; ++y)
        for (int x = 0; x < displaySide; ++x) {
            if (x < 20) left += c.at(x, y);
            if (x >= 24 && x < 40) middle += c.at(x, y);
            if (x >= 44) right += c.at(x, y);
        }
    EXPECT_EQ(left, 0);
    EXPECT_NEAR(middle, 16 * 64 / 2, 16 * 64 * 0.04);
    EXPECT_EQ(right, 20 * 64);
}

TEST(Tones, FlatHalfLightGivesHalfThePixels)
{
    // sRGB 188 is half the light of white (linear 0.503).
    Picture half(100, 100, [](int, int) { return grey(188); });
    for (Dither dither : {Dither::floyd, Dither::atkinson}) {
        for (bool refine : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(dither)) + (refine ? " refined" : ""));
            CoverOptions options;
            options.dither = dither;
            options.refine = refine;
            EXPECT_NEAR(cover(half, options).count(), 2048, 4096 * 0.02);
        }
    }
    // Ordered: exactly the lower half of the Bayer matrix's levels.
    CoverOptions ordered;
    ordered.dither = Dither::ordered;
    Cover c = cover(half, ordered);
    for (int y = 0; y < displaySide; ++y)
        for (int x = 0; x < displaySide; ++x) ASSERT_EQ(c.at(x, y), bayerLevel(x % 8, y % 8) < 32) << x << "," << y;
    const int firstRows[2][8] = {{0, 32, 8, 40, 2, 34, 10, 42}, {48, 16, 56, 24, 50, 18, 58, 26}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(bayerLevel(x, y), firstRows[y][x]) << x << "," << y;
}

TEST(Tones, AutoThresholdPartsTwoPeaks)
{
    // Two tones, 40 and 200 (sRGB), in a checkerboard of 5-pixel squares.
    Picture picture(80, 80, [](int x, int y) { return grey(((x / 5) + (y / 5)) % 2 ? 200 : 40); });
    FittedPicture fitted = fitPicture(picture.rgba.data(), 80, 80, FitMode::stretch);
    int histogramTones[2] = {0, 0};
    for (float light : fitted.light) histogramTones[codeFromLinear(light) > 120]++;
    int t = otsuThreshold(fitted);
    EXPECT_GE(t, 40);
    EXPECT_LT(t, 200);
    // Every pixel the resampling left near 200 is lit, every one near 40 not.
    Cover c;
    plainThreshold(fitted, t, c.lit);
    for (int i = 0; i < displaySide * displaySide; ++i) {
        int code = codeFromLinear(fitted.light[i]);
        if (code < 60 || code > 180) {
            ASSERT_EQ(c.lit[i] != 0, code > 180) << i;
        }
    }
}

TEST(Cover, TwoTonePicturesComeOutUnchanged)
{
    std::mt19937 random(7);
    Picture picture(64, 64, [&](int, int) { return grey(random() % 2 ? 255 : 0); });
    // Fully transparent pixels are black too, whatever their colour.
    picture.rgba[3] = 0;
    picture.rgba[0] = 255;
    Cover original;
    ASSERT_TRUE(readTwoTone(picture.rgba.data(), 64, 64, original.lit));
    for (FitMode fit : {FitMode::contain, FitMode::cover, FitMode::stretch})
        for (Dither dither : {Dither::floyd, Dither::atkinson, Dither::ordered, Dither::none})
            for (bool invert : {false, true}) {
                CoverOptions options;
                options.fit = fit;
                options.dither = dither;
                options.invert = invert;
                Cover c = cover(picture, options);
                for (int i = 0; i < displaySide * displaySide; ++i) ASSERT_EQ(c.lit[i] != invert, original.lit[i] != 0) << i;
            }
    // Grey, or white not fully opaque, is not two-tone.
    Picture almost = picture;
    almost.rgba[4 * 5 + 3] = 254;
    almost.rgba[4 * 5] = almost.rgba[4 * 5 + 1] = almost.rgba[4 * 5 + 2] = 255;
    EXPECT_FALSE(readTwoTone(almost.rgba.data(), 64, 64, original.lit));
}

TEST(Search, RefiningNeverWorsensTheBlurredError)
{
    // The squared difference of both blurred (Gaussian, sigma 1), counted
    // the plain way here, over the display and a border of 3.
    auto blurredError = [](const FittedPicture& picture, const DisplayPixels lit) {
        double total = 0;
        for (int y = -3; y < displaySide + 3; ++y)
            for (int x = -3; x < displaySide + 3; ++x) {
                double sum = 0, weights = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        double w = std::exp(-(dx * dx + dy * dy) / 2.0);
                        weights += w;
                        int qx = x + dx, qy = y + dy;
                        if (qx < 0 || qy < 0 || qx >= displaySide || qy >= displaySide) continue;
                        sum += w * (lit[qy * displaySide + qx] - picture.light[qy * displaySide + qx]);
                    }
                total += (sum / weights) * (sum / weights);
            }
        return total;
    };
    Picture picture(120, 90, [](int x, int y) {
        return std::array<unsigned char, 4>{static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 2), 90, 255};
    });
    FittedPicture fitted = fitPicture(picture.rgba.data(), 120, 90, FitMode::contain);
    Cover diffused, refined;
    diffuseFloydSteinberg(fitted, diffused.lit);
    std::copy(std::begin(diffused.lit), std::end(diffused.lit), refined.lit);
    refineBySearch(fitted, refined.lit);
    double before = blurredError(fitted, diffused.lit), after = blurredError(fitted, refined.lit);
    EXPECT_LT(after, before * 0.9) << before << " " << after;
    // And it ends where no toggle, nor swap with the right-hand neighbour,
    // makes it better (a sample of the pixels).
    for (int p = fitted.top * displaySide; p < (fitted.top + fitted.height) * displaySide - 1; p += 37) {
        if (p % displaySide == displaySide - 1) continue;
        refined.lit[p] ^= 1;
        EXPECT_GE(blurredError(fitted, refined.lit), after - 1e-9) << "toggle " << p;
        refined.lit[p] ^= 1;
        if (refined.lit[p] == refined.lit[p + 1]) continue;
        refined.lit[p] ^= 1;
        refined.lit[p + 1] ^= 1;
        EXPECT_GE(blurredError(fitted, refined.lit), after - 1e-9) << "swap " << p;
        refined.lit[p] ^= 1;
        refined.lit[p + 1] ^= 1;
    }
    // The black bars of contain stay black.
    for (int y = 0; y < fitted.top; ++y)
        for (int x = 0; x < displaySide; ++x) ASSERT_FALSE(refined.at(x, y)) << x << "," << y;
}

TEST(LinearLight, ThresholdsAgreeWithTheNearestCode)
{
    // Around every code's linear value, and on a fine even grid.
    std::vector<float> values;
    for (int code = 0; code < 256; ++code) {
        unsigned char rgba[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code),
                                 static_cast<unsigned char>(code), 255};
        float light;
        luminancesOverBlack(rgba, 1, &light);
        float below = light, above = light;
        for (int i = 0; i < 4; ++i) {
            values.push_back(below = std::nextafter(below, -1.0f));
            values.push_back(above = std::nextafter(above, 2.0f));
        }
        values.push_back(light);
    }
    for (int i = -10; i <= 100010; ++i) values.push_back(i / 100000.0f);
    for (float light : values)
        for (int code : {-1, 0, 1, 17, 127, 187, 188, 254, 255})
            ASSERT_EQ(codeAbove(light, code), codeFromLinear(light) > code) << light << " " << code;
    for (float light : values)
        for (int code = -1; code <= 255; ++code)
            ASSERT_EQ(light > lightAboveCode(code), codeFromLinear(light) > code) << light << " " << code;
}

// What a person relies on to recognise a cover, pixel by pixel, under the
// default method.
namespace {

// Five-by-seven letters, '#' drawn.
const char* const letters[][7] = {
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},  // I
    {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
};

// Two lines of text ("HIST" twice), drawn at `scale` from (4, 10), moved
// by `shift` pixels of the drawing, in `ink` on `ground`; `drawn` gets the
// 64x64 pixels the letters cover.
Picture text(int scale, unsigned char ink, unsigned char ground, std::vector<bool>* drawn = nullptr, int shift = 0)
{
    auto covered = [](int x, int y) {
        for (int line = 0; line < 2; ++line)
            for (int i = 0; i < 4; ++i) {
                int left = 4 + i * 8, top = 10 + line * 14;
                if (x >= left && x < left + 5 && y >= top && y < top + 7 && letters[i][y - top][x - left] == '#') return true;
            }
        return false;
    };
    if (drawn)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) drawn->push_back(covered(x, y));
    return Picture(64 * scale, 64 * scale, [&](int x, int y) {
        return grey(x >= shift && y >= shift && covered((x - shift) / scale, (y - shift) / scale) ? ink : ground);
    });
}

}  // namespace

TEST(Eye, AOnePixelLineStaysUnbroken)
{
    // Lines of light grey on black: across, down and diagonal.
    Picture lines(64, 64, [](int x, int y) { return grey(y == 20 || x == 40 || x == y ? 220 : 0); });
    Cover c = cover(lines, CoverOptions{});
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(c.at(i, 20)) << i;
        EXPECT_TRUE(c.at(40, i)) << i;
        EXPECT_TRUE(c.at(i, i)) << i;
    }
    EXPECT_EQ(c.count(), 64 * 3 - 3);
}

TEST(Eye, TextStaysItsStrokes)
{
    // At the display's own size, in off-white on near black: the same pixels.
    std::vector<bool> drawn;
    Cover atSize = cover(text(1, 235, 18, &drawn), CoverOptions{});
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(atSize.lit[i] != 0, drawn[i]) << i % 64 << "," << i / 64;
    // Drawn twice as large and fitted down: every stroke pixel kept, nothing
    // lit that is not a stroke.
    Cover fitted = cover(text(2, 255, 0), CoverOptions{});
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(fitted.lit[i] != 0, drawn[i]) << i % 64 << "," << i / 64;
    // And off the display's grid by half a pixel, every stroke blurred over
    // two: each stroke pixel still lit or lit beside it, nothing far from a
    // stroke, and no more than the strokes' own weight again.
    Cover blurred = cover(text(2, 255, 0, nullptr, 1), CoverOptions{});
    int strokes = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            auto near = [&](int r, const std::function<bool(int, int)>& is) {
                for (int qy = std::max(0, y - r); qy <= std::min(63, y + r); ++qy)
                    for (int qx = std::max(0, x - r); qx <= std::min(63, x + r); ++qx)
                        if (is(qx, qy)) return true;
                return false;
            };
            strokes += drawn[y * 64 + x];
            if (drawn[y * 64 + x]) {
                EXPECT_TRUE(near(1, [&](int qx, int qy) { return blurred.at(qx, qy); })) << x << "," << y;
            }
            if (blurred.at(x, y)) {
                EXPECT_TRUE(near(1, [&](int qx, int qy) { return drawn[qy * 64 + qx]; })) << x << "," << y;
            }
        }
    EXPECT_LE(blurred.count(), 2 * strokes);
    EXPECT_GE(blurred.count(), strokes * 3 / 4);
}

TEST(Eye, ADimSilhouetteOnBlackKeepsItsWholeOutline)
{
    for (unsigned char shade : {35, 60, 100}) {
        SCOPED_TRACE(static_cast<int>(shade));
        auto inside = [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 20 * 20; };
        Picture silhouette(64, 64, [&](int x, int y) { return grey(inside(x, y) ? shade : 0); });
        Cover c = cover(silhouette, CoverOptions{});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool edge = inside(x, y) && (!inside(x + 1, y) || !inside(x - 1, y) || !inside(x, y + 1) || !inside(x, y - 1));
                if (edge) {
                    EXPECT_TRUE(c.at(x, y)) << x << "," << y;
                }
                if (!inside(x, y)) {
                    EXPECT_FALSE(c.at(x, y)) << x << "," << y;
                }
            }
    }
}

TEST(Eye, AFlatToneGivesAnEvenPattern)
{
    for (unsigned char shade : {64, 128, 188}) {
        SCOPED_TRACE(static_cast<int>(shade));
        Cover c = cover(Picture(64, 64, [&](int, int) { return grey(shade); }), CoverOptions{});
        // Every 16x16 block holds about as many lit pixels as the others.
        int least = 256, most = 0;
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                int n = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) n += c.at(bx * 16 + x, by * 16 + y);
                least = std::min(least, n);
                most = std::max(most, n);
            }
        EXPECT_GT(least, 0);
        EXPECT_LE(most - least, 24) << least << " to " << most;
    }
}

TEST(Eye, AMidToneObjectOnBlackStaysAFilledShape)
{
    // A grey stone of the kind games draw, with a texture, on black; dim,
    // mid-tone and lighter.
    for (int shade : {60, 100, 150}) {
        SCOPED_TRACE(shade);
        auto inside = [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 22 * 22; };
        Picture stone(64, 64, [&](int x, int y) {
            int texture = static_cast<int>(shade * 0.25 * std::sin(x * 0.9) * std::cos(y * 0.7));
            return grey(inside(x, y) ? static_cast<unsigned char>(shade + texture) : 0);
        });
        Cover c = cover(stone, CoverOptions{});
        // Every 8x8 block well inside holds a share of lit pixels near the
        // stone's stored value, not a few scattered dots; the ground stays
        // black.
        int fewest = 64;
        for (int by = 16; by < 48; by += 8)
            for (int bx = 16; bx < 48; bx += 8) {
                int n = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) n += c.at(x, y);
                fewest = std::min(fewest, n);
            }
        EXPECT_GE(fewest, 64 * shade / 255 / 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x - 32) * (x - 32) + (y - 32) * (y - 32) > 24 * 24) {
                    EXPECT_FALSE(c.at(x, y)) << x << "," << y;
                }
    }
}
