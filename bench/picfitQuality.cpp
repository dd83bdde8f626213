// How close each way of making a cover comes to the picture, by two
// scores:
// - tone: how the eye sees the display from a little distance. The mean
//   absolute difference, after a Gaussian blur of sigma 1 pixel on both,
//   between the two-tone result and the 64x64 linear-light downscale of the
//   picture (luminance over black, the same contain fit), in linear light
//   (0 to 1). Lower is better.
// - structure: how a person sees the display, pixel by pixel. The mean
//   SSIM (Gaussian windows of sigma 1.5, cut at the edges; constants of
//   0.01 and 0.03) between the displayed pixels (0 or 1, no blur) and that
//   downscale in its stored sRGB coding (0 to 1). Higher is better.
//
//   picfitQuality LIST IM_DIR SHEET > results.tsv
//
// LIST names one picture a line, after its kind and a tab ("game" for game
// art, "other"); IM_DIR holds ImageMagick's result for each, under the
// picture's line number ("7.png"). Prints one line a picture with its kind
// and both scores of each method (columns "method tone" and "method
// structure"), then a sheet of each kind, SHEET-game.png and
// SHEET-other.png: picture, ImageMagick, picfit's default and its
// light-true dithering side by side, two pictures a row.

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image.h"
#include "linearLight.h"
#include "makeCover.h"
#include "orientPicture.h"

namespace {

constexpr int side = displaySide;

// Gaussian blur of sigma 1 (radius 3); at the borders the weights that
// fall inside are renormalised.
std::vector<double> blurred(const std::vector<double>& values)
{
    std::vector<double> out(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double sum = 0, weights = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= side || qy >= side) continue;
                    double w = std::exp(-(dx * dx + dy * dy) / 2.0);
                    sum += w * values[qy * side + qx];
                    weights += w;
                }
            out[y * side + x] = sum / weights;
        }
    return out;
}

// The display's pixels a score is averaged over: all, or the rectangle
// the picture fills (without contain's bars, where both are black).
struct Area {
    int left = 0, top = 0, width = side, height = side;
    bool inside(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

// The mean SSIM of the displayed pixels against the coded picture.
double structureOf(const DisplayPixels lit, const std::vector<double>& coded, const Area& area = Area{})
{
    constexpr int r = 4;
    const double c1 = 0.0001, c2 = 0.0009;
    double total = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double w = 0, mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
            for (int qy = std::max(0, y - r); qy <= std::min(side - 1, y + r); ++qy)
                for (int qx = std::max(0, x - r); qx <= std::min(side - 1, x + r); ++qx) {
                    double g = std::exp(-((qx - x) * (qx - x) + (qy - y) * (qy - y)) / 4.5);
                    double a = lit[qy * side + qx], b = coded[qy * side + qx];
                    w += g;
                    mx += g * a;
                    my += g * b;
                    xx += g * a * a;
                    yy += g * b * b;
                    xy += g * a * b;
                }
            mx /= w, my /= w;
            double vx = xx / w - mx * mx, vy = yy / w - my * my, cov = xy / w - mx * my;
            if (area.inside(x, y))
                total += (2 * mx * my + c1) * (2 * cov + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
        }
    return total / (area.width * area.height);
}

double errorOf(const DisplayPixels lit, const std::vector<double>& blurredTarget, const Area& area = Area{})
{
    std::vector<double> result(side * side);
    for (int i = 0; i < side * side; ++i) result[i] = lit[i];
    std::vector<double> seen = blurred(result);
    double total = 0;
    for (int i = 0; i < side * side; ++i)
        if (area.inside(i % side, i / side)) total += std::fabs(seen[i] - blurredTarget[i]);
    return total / (area.width * area.height);
}

Area areaOf(const FittedPicture& picture) { return {picture.left, picture.top, picture.width, picture.height}; }

struct Method {
    const char* name;
    CoverOptions options;
    bool textbook;  // Floyd-Steinberg alone, without picfit's two-tone shortcut
};

// The automatic framing (picfit's default): scored against the region it
// framed, fitted as contain fits it, as the others are against the whole.
CoverOptions framedAutomatically()
{
    CoverOptions options;
    options.fit = FitMode::autoFrame;
    return options;
}

CoverOptions with(Dither dither, bool refine, int threshold = -1)
{
    CoverOptions options;
    options.dither = dither;
    options.refine = refine;
    options.threshold = threshold;
    return options;
}

void draw(Image& sheet, int x, int y, const DisplayPixels lit)
{
    for (int i = 0; i < side * side; ++i)
        sheet.fill(x + (i % side) * 2, y + (i / side) * 2, 2, 2, lit[i] ? Color{235, 240, 255} : Color{20, 24, 36});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: picfitQuality LIST IM_DIR IM_FRAMED_DIR SHEET\n");
        return 2;
    }
    const Method methods[] = {
        {"textbook_floyd", with(Dither::floyd, false), true},
        {"picfit_default", CoverOptions{}, false},
        {"picfit_auto", framedAutomatically(), false},
        {"light_true", with(Dither::floyd, true), false},
        {"crisp_unrefined", with(Dither::crisp, false), false},
        {"floyd_norefine", with(Dither::floyd, false), false},
        {"atkinson", with(Dither::atkinson, false), false},
        {"atkinson_refined", with(Dither::atkinson, true), false},
        {"ordered", with(Dither::ordered, false), false},
        {"threshold_auto", with(Dither::none, false), false},
        {"threshold_128", with(Dither::none, false, 128), false},
    };
    std::vector<std::string> pictures, kinds;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        kinds.push_back(line.substr(0, tab));
        pictures.push_back(line.substr(tab + 1));
    }

    std::printf("kind\tpicture\timagemagick tone\timagemagick structure");
    for (const Method& m : methods) std::printf("\t%s tone\t%s structure", m.name, m.name);
    // The same within the picture, without the bars: ImageMagick's and
    // contain's in contain's rectangle, auto's in the one it fills.
    for (const char* name : {"imagemagick", "picfit_default", "picfit_auto"})
        std::printf("\t%s within tone\t%s within structure", name, name);
    // ImageMagick on the region auto framed, against the same target as
    // auto's: the two on the same framing.
    std::printf("\timagemagick_framed tone\timagemagick_framed structure");
    std::printf("\n");

    const int cell = 2 * side + 8, group = 4 * cell + 16;
    const char* const sheetKinds[] = {"game", "other"};
    std::vector<Image> sheets;
    int placed[2] = {0, 0};
    for (const char* kind : sheetKinds) {
        int count = static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
        sheets.emplace_back(8 + 2 * group, 8 + (count + 1) / 2 * cell, Color{8, 8, 12});
    }
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        int w, h, channels;
        unsigned char* rgba = stbi_load(pictures[n].c_str(), &w, &h, &channels, 4);
        std::string imPath = std::string(argv[2]) + "/" + std::to_string(n) + ".png";
        int iw, ih;
        unsigned char* im = stbi_load(imPath.c_str(), &iw, &ih, &channels, 4);
        if (rgba == nullptr || im == nullptr || iw != side || ih != side) {
            std::fprintf(stderr, "picfitQuality: skipped %s\n", pictures[n].c_str());
            if (rgba) stbi_image_free(rgba);
            if (im) stbi_image_free(im);
            continue;
        }
        FittedPicture target = fitPicture(rgba, w, h, FitMode::contain);
        std::vector<double> light(target.light.begin(), target.light.end());
        std::vector<double> seenTarget = blurred(light), coded(side * side);
        for (int i = 0; i < side * side; ++i) coded[i] = codeFromLinear(target.light[i]) / 255.0;

        DisplayPixels imLit;
        for (int i = 0; i < side * side; ++i) imLit[i] = im[i * 4] > 128;
        std::printf("%s\t%s\t%.5f\t%.5f", kinds[n].c_str(), pictures[n].c_str(), errorOf(imLit, seenTarget),
                    structureOf(imLit, coded));
        char within[4][64];
        // ImageMagick's cover of auto's region, where auto framed one.
        std::string framedPath = std::string(argv[3]) + "/" + std::to_string(n) + ".png";
        int fw = 0, fh = 0;
        unsigned char* imFramed = stbi_load(framedPath.c_str(), &fw, &fh, &channels, 4);
        DisplayPixels imFramedLit;
        for (int i = 0; i < side * side; ++i) imFramedLit[i] = imFramed != nullptr && fw == side && fh == side ? imFramed[i * 4] > 128 : imLit[i];
        if (imFramed != nullptr) stbi_image_free(imFramed);
        std::snprintf(within[3], sizeof within[3], "\t%.5f\t%.5f", errorOf(imLit, seenTarget), structureOf(imLit, coded));
        std::snprintf(within[0], sizeof within[0], "\t%.5f\t%.5f", errorOf(imLit, seenTarget, areaOf(target)),
                      structureOf(imLit, coded, areaOf(target)));

        const int k = kinds[n] == "game" ? 0 : 1;
        Image& sheet = sheets[k];
        const int x0 = placed[k] % 2 * group, y = 8 + placed[k] / 2 * cell;
        ++placed[k];
        for (int i = 0; i < side * side; ++i) {
            unsigned char code = codeFromLinear(target.light[i]);
            sheet.fill(x0 + 8 + (i % side) * 2, y + (i / side) * 2, 2, 2, Color{code, code, code});
        }
        draw(sheet, x0 + 8 + cell, y, imLit);
        for (const Method& m : methods) {
            DisplayPixels lit;
            PictureRegion framed{0, 0, w, h};
            if (m.textbook)
                diffuseFloydSteinberg(target, lit);
            else
                makeCover(rgba, w, h, m.options, lit, &framed);
            if (m.options.fit == FitMode::autoFrame && !(framed == PictureRegion{0, 0, w, h})) {
                PictureOptions crop;
                crop.cropTo(framed.x, framed.y, framed.width, framed.height);
                RgbaPicture region;
                orientPicture(rgba, w, h, crop, region);
                FittedPicture own = fitPicture(region.rgba.data(), region.width, region.height, FitMode::contain);
                std::vector<double> ownLight(own.light.begin(), own.light.end()), ownCoded(side * side);
                for (int i = 0; i < side * side; ++i) ownCoded[i] = codeFromLinear(own.light[i]) / 255.0;
                const std::vector<double> ownSeen = blurred(ownLight);
                std::printf("\t%.5f\t%.5f", errorOf(lit, ownSeen), structureOf(lit, ownCoded));
                std::snprintf(within[2], sizeof within[2], "\t%.5f\t%.5f", errorOf(lit, ownSeen, areaOf(own)),
                              structureOf(lit, ownCoded, areaOf(own)));
                std::snprintf(within[3], sizeof within[3], "\t%.5f\t%.5f", errorOf(imFramedLit, ownSeen),
                              structureOf(imFramedLit, ownCoded));
            } else {
                std::printf("\t%.5f\t%.5f", errorOf(lit, seenTarget), structureOf(lit, coded));
                if (std::string(m.name) == "picfit_default" || std::string(m.name) == "picfit_auto")
                    std::snprintf(within[std::string(m.name) == "picfit_default" ? 1 : 2], sizeof within[0],
                                  "\t%.5f\t%.5f", errorOf(lit, seenTarget, areaOf(target)),
                                  structureOf(lit, coded, areaOf(target)));
            }
            if (std::string(m.name) == "picfit_default") draw(sheet, x0 + 8 + 2 * cell, y, lit);
            if (std::string(m.name) == "light_true") draw(sheet, x0 + 8 + 3 * cell, y, lit);
        }
        for (const auto& column : within) std::printf("%s", column);
        std::printf("\n");
        stbi_image_free(rgba);
        stbi_image_free(im);
    }
    for (int k = 0; k < 2; ++k)
        if (!writePng(sheets[k], std::string(argv[4]) + "-" + sheetKinds[k] + ".png")) return 1;
    return 0;
}
