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
#include "coverArguments.h"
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
        "usage: picfit [-o DIR] [--ascii]\n" + coverOptionsSynopsis(pictureOptionGroups, "              ") +
        "              IMAGE...\n"
        "       picfit -h | --help | --version\n"
        "Makes each IMAGE (PNG, JPEG, BMP, GIF, TGA, PSD, PNM...) a 64x64 two-tone picture,\n"
        "DIR/<name>.png, that hexlist converts as it is (white pixels lit). Each picture is\n"
        "cropped, turned and mirrored, fitted, its light adjusted, then made two tones.\n"
        "  -o DIR        where the pictures go (default: the working directory)\n" +
        pictureOptionsHelp(cropOption | turnOptions, 16) +
        fitHelp() +
        pictureOptionsHelp(backgroundOption | lightOptions, 16) +
        toneHelp() +
        "  --ascii       also print each result as the display shows it\n" +
        autoFramingHelp() +
        "A picture that already is 64x64 black and white (after --crop, --rotate and --flip)\n"
        "is kept as it is, unless its light is adjusted. A --crop region outside a picture is\n"
        "refused for that picture. On Windows, IMAGE may hold the wildcards * and ?,\n"
        "expanded as a Unix shell expands them.\n"
        "Status: 0 when every picture was written, 1 otherwise, 2 for a bad command line.\n";
    return text;
}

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
    CoverCommandLine line;
    auto ascii = [&](const std::string& arg, OptionArgument&, std::string&) {
        if (arg != "--ascii") return false;
        settings.ascii = true;
        return true;
    };
    if (!readCoverCommandLine(arguments, "picfit", pictureOptionGroups, usageText(), ascii, line, status)) return false;
    if (line.operands.empty()) return status = badCommandLine("no pictures to fit", usageText().c_str()), false;
    settings.cover = line.cover;
    if (!line.folder.empty()) settings.folder = fs::u8path(line.folder);
    settings.images = line.operands;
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
    if (!decodableSize(file.width, file.height)) {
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
