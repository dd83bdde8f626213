#include "coverArguments.h"

#include <cstdlib>

CoverArgument readCoverArgument(const std::string& arg, OptionArgument& option, CoverArguments& arguments,
                                std::string& problem)
{
    CoverOptions& cover = arguments.cover;
    const std::string& name = option.name();
    std::string value;
    auto bad = [&](const std::string& what) {
        problem = what;
        return CoverArgument::bad;
    };
    if (arg == "--invert") {
        cover.invert = true;
    } else if (arg == "--no-refine") {
        cover.refine = false;
    } else if (name == "--fit") {
        if (!option.value(value)) return bad("--fit needs auto, contain, cover or stretch");
        if (value == "auto") cover.fit = FitMode::autoFrame;
        else if (value == "contain") cover.fit = FitMode::contain;
        else if (value == "cover") cover.fit = FitMode::cover;
        else if (value == "stretch") cover.fit = FitMode::stretch;
        else return bad("--fit takes auto, contain, cover or stretch, not \"" + value + "\"");
    } else if (name == "--dither") {
        if (!option.value(value)) return bad("--dither needs floyd, atkinson, ordered or none");
        if (!ditherFromName(value, cover.dither))
            return bad("--dither takes floyd, atkinson, ordered or none, not \"" + value + "\"");
        arguments.ditherGiven = true;
    } else if (name == "--threshold") {
        if (!option.value(value)) return bad("--threshold needs a number from 0 to 255, or auto");
        char* end = nullptr;
        long number = std::strtol(value.c_str(), &end, 10);
        if (value == "auto") cover.threshold = -1;
        else if (!value.empty() && *end == '\0' && number >= 0 && number <= 255) cover.threshold = int(number);
        else return bad("--threshold takes a number from 0 to 255, or auto, not \"" + value + "\"");
        arguments.thresholdGiven = true;
    } else if (isPictureOption(name, arguments.pictureGroups)) {
        bool hasValue = option.value(value);
        if (!readPictureOption(name, hasValue, value, cover.picture, problem)) return CoverArgument::bad;
    } else {
        return CoverArgument::notACoverOption;
    }
    return CoverArgument::taken;
}

bool finishCoverArguments(CoverArguments& arguments, std::string& problem)
{
    if (arguments.thresholdGiven && !arguments.ditherGiven) arguments.cover.dither = Dither::none;
    if (arguments.thresholdGiven && arguments.cover.dither != Dither::none) {
        problem = "--threshold goes with --dither none only";
        return false;
    }
    return true;
}

std::string coverOptionsSynopsis(unsigned pictureGroups, const std::string& indent)
{
    return indent + "[--fit auto|contain|cover|stretch]\n" + indent +
           "[--dither crisp|light-true|floyd|atkinson|ordered|none]\n" + indent +
           "[--threshold N|auto] [--no-refine] [--invert]\n" + pictureOptionsSynopsis(pictureGroups, indent);
}

std::string fitHelp()
{
    return
        "  --fit MODE    auto (default): framed as a person frames the art games come\n"
        "                with (below); contain: the whole picture, centred, the rest the\n"
        "                background; cover: fills the display, the middle cropped (a\n"
        "                --crop region fitted in its place: give a square one to pick\n"
        "                exactly what fills it); stretch: the whole picture to 64x64\n";
}

std::string toneHelp()
{
    return
        "  --dither M    crisp (default): for the display's pixels seen one by one: text\n"
        "                and lines stay solid strokes, shapes whole, pages and grounds\n"
        "                clean, the light kept near the picture's; best for icons, title\n"
        "                screens, game art, anything with shapes and text;\n"
        "                light-true (or floyd): the light exactly as the eye adds it up\n"
        "                from a distance (error diffusion in linear light, refined);\n"
        "                best for photos and smooth gradients, where shapes matter less;\n"
        "                atkinson: Atkinson's diffusion, refined like light-true;\n"
        "                ordered: 8x8 Bayer matrix; none: a plain threshold\n"
        "  --threshold T with --dither none: lit above brightness T (0-255), or auto\n"
        "                (default: Otsu's threshold of the picture); implies --dither none\n"
        "  --no-refine   the method's start alone, without its search\n"
        "  --invert      swap lit and unlit (the bars of contain stay the background)\n";
}

std::string autoFramingHelp()
{
    return
        "How auto frames a picture: a margin of one colour (the colour its four corners\n"
        "share: bars, a frame, a plain ground) is cut away, and any within it, until\n"
        "the ground of two-tone art is (a box or band inside it is art, and kept); a\n"
        "whole-factor blow-up of pixel art (2x, 3x, 4x...) is taken at the art's own\n"
        "pixels. Art of two colours that then fits 64x64 is copied pixel for pixel,\n"
        "centred on its ground colour (the one directly around its pieces, inside\n"
        "any frame; else its commonest),\n"
        "the lighter colour lit. Two-tone art that does not fit is shrunk by a whole\n"
        "factor, each pixel taking the colour that covers half of it or more, strokes\n"
        "staying strokes; where that factor is 3 or more (a banner), a part of it may be\n"
        "shown larger instead (down to its own pixels): whichever keeps more of its\n"
        "shapes whole and readable, their strokes and gaps a display pixel wide or more,\n"
        "large shapes counting more (a part must keep a quarter more than the whole).\n"
        "Other art is fitted as contain fits it, so a picture with none of these traits\n"
        "(a photo, an icon, a drawing of many colours) gets contain's cover. The region\n"
        "taken is printed as \"framed as --crop X,Y,W,H\": that --crop (with auto) gives\n"
        "the same cover; a --crop given wins over auto's framing.\n";
}

bool readCoverCommandLine(const std::vector<std::string>& arguments, const char* program, unsigned pictureGroups,
                          const std::string& usage,
                          const std::function<bool(const std::string& arg, OptionArgument& option, std::string& problem)>& own,
                          CoverCommandLine& line, int& status)
{
    CoverArguments cover(pictureGroups);
    bool optionsEnd = false;
    auto bad = [&](const std::string& problem) {
        status = badCommandLine(problem.c_str(), usage.c_str());
        return false;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnd || !isOption(arg)) {
            line.operands.push_back(arg);
            continue;
        }
        // "--name value" or "--name=value".
        OptionArgument option(arguments, i);
        std::string value, problem;
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            status = printHelp(usage.c_str());
            return false;
        } else if (arg == "--version") {
            status = printVersion(program);
            return false;
        } else if (own(arg, option, problem)) {
            if (!problem.empty()) return bad(problem);
        } else if (option.name() == "-o") {
            if (!option.value(value)) return bad("-o needs a folder");
            line.folder = value;
        } else if (CoverArgument read = readCoverArgument(arg, option, cover, problem); read == CoverArgument::bad) {
            return bad(problem);
        } else if (read == CoverArgument::notACoverOption) {
            return bad("unknown option " + arg);
        }
    }
    std::string problem;
    if (!finishCoverArguments(cover, problem)) return bad(problem);
    line.cover = cover.cover;
    return true;
}
