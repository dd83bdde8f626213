#include "makeCover.h"

#include <algorithm>

#include "adjustLight.h"
#include "orientPicture.h"
#include "searchRefine.h"
#include "structureSearch.h"

bool ditherFromName(const std::string& name, Dither& dither)
{
    static const struct {
        const char* name;
        Dither dither;
    } names[] = {{"crisp", Dither::crisp},     {"light-true", Dither::floyd}, {"floyd", Dither::floyd},
                 {"atkinson", Dither::atkinson}, {"ordered", Dither::ordered},  {"none", Dither::none}};
    for (const auto& n : names)
        if (name == n.name) {
            dither = n.dither;
            return true;
        }
    return false;
}

bool readTwoTone(const unsigned char* rgba, int w, int h, DisplayPixels lit, Background background)
{
    if (w != displaySide || h != displaySide) return false;
    const bool onWhite = background == Background::white;
    for (int i = 0; i < displaySide * displaySide; ++i) {
        const unsigned char* p = rgba + i * 4;
        bool whiteColour = p[0] == 255 && p[1] == 255 && p[2] == 255, blackColour = p[0] == 0 && p[1] == 0 && p[2] == 0;
        // Laid over black, a black pixel of any alpha stays black; over
        // white, a white one stays white.
        bool white = (whiteColour && (p[3] == 255 || onWhite)) || (p[3] == 0 && onWhite);
        bool black = (blackColour && (p[3] == 255 || !onWhite)) || (p[3] == 0 && !onWhite);
        if (!white && !black) return false;
        lit[i] = white;
    }
    return true;
}

void reduceToTwoTones(const FittedPicture& picture, Dither dither, int threshold, bool refine, std::uint8_t* lit)
{
    switch (dither) {
    case Dither::crisp: {
        const StructureTargets targets = structureTargets(picture);
        std::vector<std::uint8_t> flat = startForStructure(targets, lit);
        if (refine) refineForStructure(targets, lit, crispToneWeight, 2, &flat);
        return;
    }
    case Dither::floyd:
        diffuseFloydSteinberg(picture, lit);
        break;
    case Dither::atkinson:
        diffuseAtkinson(picture, lit);
        break;
    case Dither::ordered:
        orderedDither(picture, lit);
        break;
    case Dither::none:
        plainThreshold(picture, threshold >= 0 ? threshold : otsuThreshold(picture), lit);
        break;
    }
    if (refine && (dither == Dither::floyd || dither == Dither::atkinson)) refineBySearch(picture, lit);
}

namespace {

// Fits the picture onto the display, adjusts its light and reduces it to
// two tones.
FittedPicture fitAndReduce(const unsigned char* rgba, int w, int h, FitMode fit, const CoverOptions& options,
                           const PictureOptions& steps, DisplayPixels lit)
{
    // How much of each pixel the picture covers matters where light is
    // adjusted or laid on white, and only where some of it is transparent.
    bool transparent = false;
    for (std::size_t i = 0, count = static_cast<std::size_t>(w) * h; i < count && !transparent; ++i)
        transparent = rgba[i * 4 + 3] != 255;
    std::vector<float> coverage;
    std::vector<float>* covered =
        transparent && !(steps.lightNeutral() && steps.background == Background::black) ? &coverage : nullptr;
    FittedPicture picture = fitPicture(rgba, w, h, fit, covered);
    adjustLight(picture, covered, steps);
    reduceToTwoTones(picture, options.dither, options.threshold, options.refine, lit);
    if (steps.background == Background::white)
        for (int i = 0; i < displaySide * displaySide; ++i)
            if (!picture.inside(i % displaySide, i / displaySide)) lit[i] = 1;
    return picture;
}

// A framed region as auto shows it (autoFrame.h).
FittedPicture framedCover(const unsigned char* rgba, int w, int h, const CoverOptions& options,
                          const PictureOptions& steps, const unsigned char* ground, DisplayPixels lit)
{
    if (steps.lightNeutral()) {
        const int k = blowUpFactor(rgba, w, h);
        std::vector<unsigned char> art;
        if (k > 1) art = undoBlowUp(rgba, w, h, k);
        TwoToneArt twoTone;
        if (readTwoToneArt(k > 1 ? art.data() : rgba, w / k, h / k, steps.background, twoTone, ground))
            return twoToneCover(twoTone, lit);
    }
    // Art of more colours is fitted as it is: a blow-up that shrinks to the
    // display by whole factors keeps its pixels sharp.
    return fitAndReduce(rgba, w, h, FitMode::contain, options, steps, lit);
}

}  // namespace

void makeCover(const unsigned char* rgba, int w, int h, const CoverOptions& options, DisplayPixels lit,
               PictureRegion* framed)
{
    PictureOptions steps = options.picture;
    const bool automatic = options.fit == FitMode::autoFrame;
    // The ground of the picture's art: the colour of the margin around it,
    // the same whether auto or a hand-given crop takes the region.
    unsigned char ground[4];
    const bool margined = automatic && marginGround(rgba, w, h, ground);
    if (automatic && !steps.cropped()) {
        // A picture that already is a cover is kept whole.
        PictureRegion region{0, 0, w, h};
        DisplayPixels scratch;
        if (!readTwoTone(rgba, w, h, scratch, steps.background)) region = autoRegion(rgba, w, h, steps.background);
        if (framed != nullptr) *framed = region;
        if (!(region == PictureRegion{0, 0, w, h})) steps.cropTo(region.x, region.y, region.width, region.height);
    }
    RgbaPicture oriented;
    if (steps.reshapes()) {
        orientPicture(rgba, w, h, steps, oriented);
        rgba = oriented.rgba.data();
        w = oriented.width;
        h = oriented.height;
    }
    FittedPicture picture;
    if (steps.lightNeutral() && readTwoTone(rgba, w, h, lit, steps.background))
        picture.light.clear();  // the whole display is the picture
    else if (automatic)
        picture = framedCover(rgba, w, h, options, steps, margined ? ground : nullptr, lit);
    else
        picture = fitAndReduce(rgba, w, h, options.fit, options, steps, lit);
    if (options.invert)
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x)
                lit[y * displaySide + x] = !lit[y * displaySide + x];
}
