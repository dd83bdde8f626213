// picfit: makes any picture a 64 x 64 two-tone cover that hexlist takes as
// it is: every pixel pure black or pure white, opaque, in DIR/<stem>.png.
//
//   picfit [-o DIR] [--fit auto|contain|cover|stretch] [--dither crisp|light-true|floyd|atkinson|ordered|none]
//          [--threshold N|auto] [--no-refine] [--invert] [--ascii] [picture options] IMAGE...
//
// The picture options (--crop, --rotate, --flip, --background,
// --brightness, --contrast, --gamma) are read and explained by
// pictureOptions.h, as spritegen reads them.
//
// For each IMAGE, in order: refuse an output that would replace an input
// or an output of this run; read the size from the header and refuse a
// huge or unreadable picture, or one that a --crop region does not fit,
// before decoding it; decode; crop, turn and mirror, fit, adjust the light,
// reduce to two tones and refine (makeCover.h); write the PNG safely;
// report it.

#include <stb_image.h>
#include <stb_image_write.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commandLine.h"
#include "fileOperands.h"
#include "image.h"
#include "imageFile.h"
#include "makeCover.h"
#include "pictureFile.h"
#include "platform.h"
#include "render.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned pictureOptionGroups = allPictureOptions;

// The help, built once from the shared table of the picture options.
std::string usageText()
{
    static const std::string text =
        "usage: picfit [-o DIR] [--fit auto|contain|cover|stretch]\n"
        "              [--dither crisp|light-true|floyd|atkinson|ordered|none]\n"
        "              [--threshold N|auto] [--no-refine] [--invert] [--ascii]\n" +
        pictureOptionsSynopsis(pictureOptionGroups, "              ") +
        "              IMAGE...\n"
        "       picfit -h | --help | --version\n"
        "Makes each IMAGE (PNG, JPEG, BMP, GIF, TGA, PSD, PNM...) a 64x64 two-tone picture,\n"
        "DIR/<name>.png, that hexlist converts as it is (white pixels lit). Each picture is\n"
        "cropped, turned and mirrored, fitted, its light adjusted, then made two tones.\n"
        "  -o DIR        where the pictures go (default: the working directory)\n" +
        pictureOptionsHelp(cropOption | turnOptions, 16) +
        "  --fit MODE    auto (default): framed as a person frames the art games come\n"
        "                with (below); contain: the whole picture, centred, the rest the\n"
        "                background; cover: fills the display, the middle cropped (a\n"
        "                --crop region fitted in its place: give a square one to pick\n"
        "                exactly what fills it); stretch: the whole picture to 64x64\n" +
        pictureOptionsHelp(backgroundOption | lightOptions, 16) +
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
        "  --invert      swap lit and unlit (the bars of contain stay the background)\n"
        "  --ascii       also print each result as the display shows it\n"
        "How auto frames a picture: a margin of one colour (the colour its four corners\n"
        "share: bars, a frame, a plain ground) is cut away; a whole-factor blow-up of\n"
        "pixel art (2x, 3x, 4x...) is taken at the art's own pixels. Art of two colours\n"
        "that then fits 64x64 is copied pixel for pixel, centred on its ground colour,\n"
        "the lighter colour lit. Two-tone art that does not fit is shrunk by a whole\n"
        "factor, each pixel taking the colour that covers half of it or more, strokes\n"
        "staying strokes; where that factor is 3 or more (a banner), a part of it may be\n"
        "shown larger instead (down to its own pixels): whichever keeps more of its\n"
        "shapes whole and readable, their strokes and gaps a display pixel wide or more,\n"
        "large shapes counting more (a part must keep a quarter more than the whole).\n"
        "Other art is fitted as contain fits it, so a picture with none of these traits\n"
        "(a photo, an icon, a drawing of many colours) gets contain's cover. The region\n"
        "taken is printed as \"framed as --crop X,Y,W,H\": that --crop (with auto) gives\n"
        "the same cover; a --crop given wins over auto's framing.\n"
        "A picture that already is 64x64 black and white (after --crop, --rotate and --flip)\n"
        "is kept as it is, unless its light is adjusted. A --crop region outside a picture is\n"
        "refused for that picture. On Windows, IMAGE may hold the wildcards * and ?,\n"
        "expanded as a Unix shell expands them.\n"
        "Status: 0 when every picture was written, 1 otherwise, 2 for a bad command line.\n";
    return text;
}

// The largest picture decoded: 16384 on a side and 64 megapixels, about
// 512 MB with its working copies.
constexpr long long maxSide = 16384;
constexpr long long maxPixels = 64LL * 1024 * 1024;

struct Settings {
    CoverOptions cover;
    fs::path folder;  // empty: the working directory
    bool ascii = false;
    std::vector<std::string> images;  // as given: patterns not yet expanded
};

bool fail(const std::string& file, const std::string& reason)
{
    std::printf("ERROR: %s: %s\n", file.c_str(), reason.c_str());
    return false;
}

// Parses the command line; the exit status in `status` when the run ends here.
bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status)
{
    bool ditherGiven = false, thresholdGiven = false, optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnd || !isOption(arg)) {
            settings.images.push_back(arg);
            continue;
        }
        // "--name value" or "--name=value".
        OptionArgument option(arguments, i);
        const std::string& name = option.name();
        std::string value;
        auto bad = [&](const std::string& problem) {
            status = badCommandLine(problem.c_str(), usageText().c_str());
            return false;
        };
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            status = printHelp(usageText().c_str());
            return false;
        } else if (arg == "--version") {
            status = printVersion("picfit");
            return false;
        } else if (arg == "--ascii") {
            settings.ascii = true;
        } else if (arg == "--invert") {
            settings.cover.invert = true;
        } else if (arg == "--no-refine") {
            settings.cover.refine = false;
        } else if (name == "-o") {
            if (!option.value(value)) return bad("-o needs a folder");
            settings.folder = fs::u8path(value);
        } else if (name == "--fit") {
            if (!option.value(value)) return bad("--fit needs auto, contain, cover or stretch");
            if (value == "auto") settings.cover.fit = FitMode::autoFrame;
            else if (value == "contain") settings.cover.fit = FitMode::contain;
            else if (value == "cover") settings.cover.fit = FitMode::cover;
            else if (value == "stretch") settings.cover.fit = FitMode::stretch;
            else return bad("--fit takes auto, contain, cover or stretch, not \"" + value + "\"");
        } else if (name == "--dither") {
            if (!option.value(value)) return bad("--dither needs floyd, atkinson, ordered or none");
            if (!ditherFromName(value, settings.cover.dither))
                return bad("--dither takes floyd, atkinson, ordered or none, not \"" + value + "\"");
            ditherGiven = true;
        } else if (name == "--threshold") {
            if (!option.value(value)) return bad("--threshold needs a number from 0 to 255, or auto");
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            if (value == "auto") settings.cover.threshold = -1;
            else if (!value.empty() && *end == '\0' && number >= 0 && number <= 255) settings.cover.threshold = int(number);
            else return bad("--threshold takes a number from 0 to 255, or auto, not \"" + value + "\"");
            thresholdGiven = true;
        } else if (isPictureOption(name, pictureOptionGroups)) {
            std::string problem;
            bool hasValue = option.value(value);
            if (!readPictureOption(name, hasValue, value, settings.cover.picture, problem)) return bad(problem);
        } else {
            return bad("unknown option " + arg);
        }
    }
    if (thresholdGiven && !ditherGiven) settings.cover.dither = Dither::none;
    if (thresholdGiven && settings.cover.dither != Dither::none)
        return status = badCommandLine("--threshold goes with --dither none only", usageText().c_str()), false;
    if (settings.images.empty()) return status = badCommandLine("no pictures to fit", usageText().c_str()), false;
    return true;
}

// Whether writing `output` would replace the file `input`. Outputs are
// renamed into place, which replaces a directory entry, not the file
// behind it: only an input reached under the same name (in any case, as
// Windows and macOS match names, through any folder link) can be replaced.
bool replaces(const fs::path& output, const fs::path& input)
{
    std::string a = output.filename().u8string(), b = input.filename().u8string();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    std::error_code error;
    return fs::equivalent(output, input, error) && !error;
}

// The cover as an 8-bit grey PNG, through a temporary renamed into place.
bool writeCover(const DisplayPixels lit, const fs::path& path)
{
    unsigned char grey[displaySide * displaySide];
    for (int i = 0; i < displaySide * displaySide; ++i) grey[i] = lit[i] ? 255 : 0;
    return writeGreyPng(grey, displaySide, displaySide, path.u8string());
}

// The cover as the display shows it, through hexlist's own conversion.
std::string asText(const DisplayPixels lit)
{
    std::vector<unsigned char> rgba(displaySide * displaySide * 4);
    for (int i = 0; i < displaySide * displaySide; ++i) {
        unsigned char value = lit[i] ? 255 : 0;
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = value;
        rgba[i * 4 + 3] = 255;
    }
    std::vector<unsigned char> bytes(pictureBytes);
    pageBytes(rgba.data(), bytes.data());
    return asciiPicture(bytes);
}

bool fitOne(const std::string& image, const std::vector<std::string>& images, const Settings& settings,
            std::map<std::string, std::string>& written)
{
    fs::path input = fs::u8path(image);
    fs::path output = settings.folder / fs::u8path(input.stem().u8string() + ".png");
    const std::string outputName = output.u8string();
    // An input is never replaced, nor an output of this run.
    for (const std::string& other : images)
        if (replaces(output, fs::u8path(other)))
            return fail(image, "its output " + outputName + " would replace the input " + other);
    std::error_code error;
    std::string key = fs::weakly_canonical(fs::absolute(output, error), error).u8string();
    if (auto before = written.find(key); before != written.end())
        return fail(image, "its output " + outputName + " was already written from " + before->second);

    std::FILE* probe = openFile(image.c_str(), "rb");
    if (probe == nullptr) return fail(image, "cannot be read");
    std::fclose(probe);
    ImageFile file;
    if (!openImage(image.c_str(), file)) return fail(image, "not a picture the decoder reads");
    if (file.width > maxSide || file.height > maxSide ||
        static_cast<long long>(file.width) * file.height > maxPixels) {
        closeImage(file);
        return fail(image, "too large: " + std::to_string(file.width) + "x" + std::to_string(file.height) +
                               " (at most 16384 on a side and 64 megapixels)");
    }
    int width = file.width, height = file.height;
    if (std::string problem = cropProblem(settings.cover.picture, width, height); !problem.empty()) {
        closeImage(file);
        return fail(image, problem);
    }
    unsigned char* rgba = decodeImage(file);
    if (rgba == nullptr) return fail(image, "broken picture data");
    DisplayPixels lit;
    PictureRegion framed;
    makeCover(rgba, width, height, settings.cover, lit, &framed);
    stbi_image_free(rgba);

    if (!writeCover(lit, output)) return fail(image, "cannot write " + outputName);
    written[key] = image;
    std::string framing;
    if (settings.cover.fit == FitMode::autoFrame && !settings.cover.picture.cropped())
        framing = ", framed as --crop " + std::to_string(framed.x) + "," + std::to_string(framed.y) + "," +
                  std::to_string(framed.width) + "," + std::to_string(framed.height);
    std::printf("Wrote %s from %s (%dx%d)%s\n", outputName.c_str(), image.c_str(), width, height, framing.c_str());
    if (settings.ascii) std::fputs(asText(lit).c_str(), stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    settings.cover.fit = FitMode::autoFrame;
    int status = 0;
    if (!parseArguments(commandArguments(argc, argv), settings, status)) return status;
    std::vector<std::string> images;
    bool allWritten = expandFileOperands(settings.images, images);
    // 4 KiB of two tones a picture: the encoder's quickest search packs them
    // as well as its slowest.
    stbi_write_png_compression_level = 1;
#ifdef __GLIBC__
    // Pictures of every size come one after another: the memory one needed
    // is kept for the next instead of being given back and mapped afresh,
    // page by page, which took longer than the conversion itself.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif

    if (!settings.folder.empty()) {
        std::error_code error;
        fs::create_directories(settings.folder, error);
        if (!fs::is_directory(settings.folder)) return fail(settings.folder.u8string(), "not a folder"), 1;
    }

    std::map<std::string, std::string> written;  // output -> the input it came from
    for (const std::string& image : images) allWritten &= fitOne(image, images, settings, written);
    return allWritten ? 0 : 1;
}
