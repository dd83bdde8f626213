#include "makeCover.h"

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

bool readTwoTone(const unsigned char* rgba, int w, int h, DisplayPixels lit)
{
    if (w != displaySide || h != displaySide) return false;
    for (int i = 0; i < displaySide * displaySide; ++i) {
        const unsigned char* p = rgba + i * 4;
        bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
        bool black = p[3] == 0 || (p[0] == 0 && p[1] == 0 && p[2] == 0);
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

void makeCover(const unsigned char* rgba, int w, int h, const CoverOptions& options, DisplayPixels lit)
{
    FittedPicture picture;
    if (readTwoTone(rgba, w, h, lit)) {
        picture.light.clear();  // the whole display is the picture
    } else {
        picture = fitPicture(rgba, w, h, options.fit);
        reduceToTwoTones(picture, options.dither, options.threshold, options.refine, lit);
    }
    if (options.invert)
        for (int y = picture.top; y < picture.top + picture.height; ++y)
            for (int x = picture.left; x < picture.left + picture.width; ++x)
                lit[y * displaySide + x] = !lit[y * displaySide + x];
}
