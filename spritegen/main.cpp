// spritegen: makes sprites, sprite sheets and animations into the
// page-byte arrays a game for the display draws from, in one C header.
//
//   spritegen [-o FILE] [--frames WxH] [--mask none|separate|interleaved]
//             [--dither crisp|light-true|atkinson|ordered|none] [--threshold N]
//             [--invert] [--compress[=smallest|fast]] [picture options]
//             [--name ID] PICTURE...
//
// The picture options are picfit's (pictureOptions.h). --crop, --rotate
// and --flip, like --frames, apply to the pictures that follow them; the
// light adjustments and --background (which needs --mask none) to all.
//
// The steps: read every picture, crop it, cut it into frames and turn and
// mirror each (spriteArt.h); name
// its array and refuse names that clash; make its frames two tones and its
// mask (spriteBytes.h); pack them with --compress (spriteCompress.h); write
// the header (spriteHeader.h) safely, complete or not at all, and with packed
// sprites the unpacker's header beside it.

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <string>
#include <vector>

#include "commandLine.h"
#include "fileOperands.h"
#include "outputFile.h"
#include "spriteArt.h"
#include "spriteBytes.h"
#include "spriteHeader.h"
#include "spriteNames.h"

namespace {

// Where each picture's own options (crop, turn, mirror) and the shared
// ones (light, background) come from.
constexpr unsigned eachPictureOptions = cropOption | turnOptions;
// parseArguments puts these in settings.tones.picture, a single copy used for the whole run after
// parsing is over, so their place among the pictures does not matter.
constexpr unsigned allPicturesOptions = backgroundOption | lightOptions;

// The help, built once from the shared table of the picture options.
std::string usageText()
{
    // Built on the first call and kept, but returned as a copy: a pointer from usageText().c_str()
    // is good only within the expression that makes it.
    static const std::string text =
        "usage: spritegen [-o FILE] [--frames WxH] [--mask none|separate|interleaved]\n"
        "                 [--dither crisp|light-true|atkinson|ordered|none] [--threshold N]\n"
        "                 [--invert] [--compress[=smallest|fast]]\n" +
        pictureOptionsSynopsis(allPictureOptions, "                 ") +
        "                 [--name ID] PICTURE...\n"
        "       spritegen -h | --help | --version\n"
        "Makes each PICTURE (PNG, GIF with its frames, BMP...) a sprite for the display: an\n"
        "array in program memory, named after the file (Player Ship.png: player_ship), that\n"
        "holds the width, the height and each frame's page bytes, with #defines of its\n"
        "width, height and frame count, all in one C header.\n"
        "  -o FILE          the header to write (default: sprites.h)\n"
        "  --frames WxH     cut the pictures that follow into frames of W x H pixels, left\n"
        "                   to right, top to bottom (a sheet that does not divide evenly\n"
        "                   is refused); --frames none: take those pictures whole\n"
        "Like --frames, these apply to the pictures that follow them:\n" +
        pictureOptionsHelp(eachPictureOptions, 19) +
        "  --mask FORM      none: no mask; separate: a second array NAME_mask of the same\n"
        "                   layout; interleaved: each image byte followed by its mask\n"
        "                   byte (default: none for opaque art, separate for art with\n"
        "                   transparency; alpha above half is drawn)\n"
        "  --dither M       for art that is not drawn in two tones: crisp (shapes and\n"
        "                   strokes kept, as picfit's default), light-true or atkinson\n"
        "                   (error diffusion in linear light, refined by search),\n"
        "                   ordered (8x8 Bayer), none (default: lit above half the light)\n"
        "  --threshold N    with --dither none: lit above stored brightness N (0-255)\n"
        "  --invert         swap lit and unlit (transparent pixels stay the background)\n"
        "  --compress       pack each sprite's frames and write spriteunpack.h beside\n"
        "                   the header: spriteUnpack() and spriteDraw() for the device,\n"
        "                   which unpack any frame directly; a sprite that packing would\n"
        "                   not make smaller is stored plain, in the same framing.\n"
        "                   --compress=smallest (the same): a frame may be packed over\n"
        "                   an earlier one, which is unpacked first in its place;\n"
        "                   --compress=fast: each frame on its own, unpacked in one pass\n"
        "  --name ID        the array's name, for a single PICTURE\n"
        "These apply to every picture:\n" +
        pictureOptionsHelp(allPicturesOptions, 19) +
        "The region of --crop is taken from the picture (from each frame of a GIF) and\n"
        "cut into frames; each frame is then turned and mirrored on its own, so a sheet's\n"
        "frames keep their order. --background goes with --mask none only (with a mask,\n"
        "transparent pixels are not drawn). Art drawn in two tones (at most two colours)\n"
        "is taken as drawn, the lighter lit: --brightness, --contrast and --gamma change\n"
        "only art that goes through the tone method.\n"
        "Sprites are at most 255 on a side. On Windows, PICTURE may hold the wildcards *\n"
        "and ?, expanded as a Unix shell expands them.\n"
        "Status: 0 when the header was written, 1 when a picture or name was refused (then\n"
        "nothing is written), 2 for a bad command line.\n";
    return text;
}

// A picture, the frame size it is cut into (0 x 0: whole) and its crop,
// turn and mirror.
struct Picture {
    // As typed at first, so it may hold wildcards; main makes a second list with one Picture for
    // each expanded path, carrying the same frame size and steps.
    std::string path;
    int frameWidth, frameHeight;
    PictureOptions steps;
};

// What parseArguments gathers. The frame size and the steps are running values: they change as
// options are met and are copied into a Picture when its name comes, so their final values concern
// no picture already listed.
struct Settings {
    std::string output = "sprites.h";
    int frameWidth = 0, frameHeight = 0;  // of the pictures that follow
    // Tells an explicit --mask none from no --mask at all. Without the option main ignores `mask`
    // and chooses for each picture by its transparency.
    bool maskGiven = false;
    bool compress = false;
    Packing packing = Packing::smallest;
    MaskForm mask = MaskForm::none;
    // Read only after the whole command line has been parsed, so the last state counts for earlier
    // pictures as well.
    ToneSettings tones;  // with the light and background of every picture
    PictureOptions steps;  // the crop, turn and mirror of the pictures that follow
    std::string name;
    std::vector<Picture> pictures;
};

// Takes both kinds of slash as separators. A path that ends in one gives an empty name.
std::string baseName(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads "16x24" in two steps: the first number must stop at the x, the second at the end of the
// text. w and h are written only on success, so a refused size leaves the caller's values alone.
bool parseSize(const std::string& text, int& w, int& h)
{
    char* end = nullptr;
    long a = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    long b = std::strtol(second, &end, 10);
    // The range is tested while the values are still long, before the casts to int. An overlong
    // number comes back from strtol at the limit of long and is refused here as well.
    if (end == second || *end != '\0' || a < 1 || b < 1 || a > maxSpriteSide || b > maxSpriteSide) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Returns false whenever the program should stop, for --help and --version as well as for errors,
// with the exit status in `status`. Options are acted on as they are met; rules that join several
// options are tested after the loop, so they hold in whatever order the options were given.
bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status)
{
    bool optionsEnd = false, ditherGiven = false, thresholdGiven = false, nameGiven = false, backgroundGiven = false;
    // Holds the name of the latest such option and is emptied by the next picture. If it still
    // holds a name after the loop, the option would have had no effect, and the command line is
    // refused.
    std::string pending;  // an option for the pictures that follow, none of which has come yet
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // After "--" even an argument that starts like an option is a picture.
        if (optionsEnd || !isOption(arg)) {
            // Copies the settings of this moment: with "a.png --frames 16x16 b.png", a.png is
            // taken whole and b.png is cut.
            settings.pictures.push_back({arg, settings.frameWidth, settings.frameHeight, settings.steps});
            pending.clear();
            continue;
        }
        OptionArgument option(arguments, i);
        const std::string& name = option.name();
        std::string value;
        // Reports the problem with the usage text, stores the status and returns false, so that an
        // option's branch can refuse in a single return.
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
            status = printVersion("spritegen");
            return false;
        } else if (arg == "--invert") {
            settings.tones.invert = true;
        } else if (arg == "--compress" || arg == "--compress=smallest") {
            settings.compress = true;
        } else if (arg == "--compress=fast") {
            settings.compress = true;
            settings.packing = Packing::fast;
        } else if (arg.compare(0, 11, "--compress=") == 0) {
            return bad("--compress takes smallest or fast, not \"" + arg.substr(11) + "\"");
        } else if (name == "-o") {
            if (!option.value(value) || value.empty()) return bad("-o needs a file name");
            settings.output = value;
        } else if (name == "--frames") {
            // "none" sets 0 x 0, which stands for a whole picture. parseSize never yields a 0, so
            // the two cannot be confused.
            if (option.value(value) && value == "none")
                settings.frameWidth = settings.frameHeight = 0;
            else if (value.empty() || !parseSize(value, settings.frameWidth, settings.frameHeight))
                return bad("--frames takes WxH, each from 1 to 255 (16x16), or none");
            pending = name;
        } else if (name == "--mask") {
            if (!option.value(value)) return bad("--mask needs none, separate or interleaved");
            if (value == "none") settings.mask = MaskForm::none;
            else if (value == "separate") settings.mask = MaskForm::separate;
            else if (value == "interleaved") settings.mask = MaskForm::interleaved;
            else return bad("--mask takes none, separate or interleaved, not \"" + value + "\"");
            settings.maskGiven = true;
        } else if (name == "--dither") {
            if (!option.value(value)) return bad("--dither needs floyd, atkinson, ordered or none");
            if (!ditherFromName(value, settings.tones.dither))
                return bad("--dither takes floyd, atkinson, ordered or none, not \"" + value + "\"");
            ditherGiven = true;
        } else if (name == "--threshold") {
            char* end = nullptr;
            long number = option.value(value) ? std::strtol(value.c_str(), &end, 10) : -1;
            // An empty value would read as 0, because strtol stops at once on the closing zero
            // byte. The test for it must also come before *end, as `end` is null until strtol has
            // run.
            if (value.empty() || *end != '\0' || number < 0 || number > 255)
                return bad("--threshold takes a number from 0 to 255");
            settings.tones.threshold = static_cast<int>(number);
            thresholdGiven = true;
        } else if (name == "--name") {
            if (!option.value(value)) return bad("--name needs a name");
            settings.name = value;
            nameGiven = true;
        } else if (isPictureOption(name, allPictureOptions)) {
            std::string problem;
            bool hasValue = option.value(value);
            bool each = isPictureOption(name, eachPictureOptions);
            // The target decides how far the option reaches: settings.steps is copied into the
            // pictures that follow, settings.tones.picture is shared by all of them.
            if (!readPictureOption(name, hasValue, value, each ? settings.steps : settings.tones.picture, problem))
                return bad(problem);
            if (each) pending = name;
            backgroundGiven |= name == "--background";
        } else {
            return bad("unknown option " + arg);
        }
    }
    // Refused only when --dither was given too and names another method; --threshold without
    // --dither passes.
    if (thresholdGiven && ditherGiven && settings.tones.dither != Dither::none)
        return status = badCommandLine("--threshold goes with --dither none only", usageText().c_str()), false;
    if (settings.pictures.empty()) return status = badCommandLine("no pictures given", usageText().c_str()), false;
    // --frames has a message of its own; the other options that can be pending share the one
    // below.
    if (pending == "--frames")
        return status = badCommandLine("--frames cuts the pictures after it, and none follows", usageText().c_str()), false;
    if (!pending.empty())
        return status = badCommandLine((pending + " applies to the pictures after it, and none follows").c_str(),
                                       usageText().c_str()),
               false;
    // An explicit --mask none is required, not just the absence of --mask: without the option a
    // picture with transparency gets a separate mask, and the background would have nothing to
    // fill.
    if (backgroundGiven && !(settings.maskGiven && settings.mask == MaskForm::none))
        return status = badCommandLine("--background goes with --mask none only: with a mask, transparent pixels "
                                       "are not drawn",
                                       usageText().c_str()),
               false;
    // Both files go to the same folder, so comparing the names without folders is enough. With
    // equal names the header would be written over the unpacker.
    if (settings.compress && baseName(settings.output) == unpackerName)
        return status = badCommandLine("with --compress, spriteunpack.h is written beside the header: name the header otherwise",
                                       usageText().c_str()),
               false;
    // This counts operands before wildcards are expanded. If one operand expands to several
    // pictures, they all ask for the same name, and the clash test in main refuses those after the
    // first accepted one.
    if (nameGiven && settings.pictures.size() != 1)
        return status = badCommandLine("--name names the array of a single picture", usageText().c_str()), false;
    return true;
}

// Writes a file whole or leaves it as it was.
bool writeWhole(const std::string& path, const std::string& text)
{
    // When beginOutput fails nothing is written. Otherwise the result is that of finishOutput, and
    // main turns a false into status 1.
    OutputFile file;
    if (!beginOutput(file, path.c_str())) return false;
    std::fwrite(text.data(), 1, text.size(), file.stream);
    return finishOutput(file);
}

// The result is always false, so that a caller can report and record the refusal in one statement,
// as in allTaken = refuse(...).
bool refuse(const std::string& file, const std::string& reason)
{
    std::printf("ERROR: %s: %s\n", file.c_str(), reason.c_str());
    return false;
}

}  // namespace

// Works in three stages: expand the operands, read and check every picture while building the
// sprites in memory, then write. No output file is opened before the second stage has ended
// without a refusal.
int main(int argc, char** argv)
{
    Settings settings;
    int status = 0;
    if (!parseArguments(commandArguments(argc, argv), settings, status)) return status;
    std::vector<Picture> pictures;
    bool allTaken = true;
    for (const Picture& given : settings.pictures) {
        std::vector<std::string> paths;
        // One operand is expanded at a time so that its paths keep its own frame size and steps. A
        // failure is only noted here; the loops go on, and one run reports every refusal it finds.
        allTaken &= expandFileOperands({given.path}, paths);
        for (const std::string& path : paths) pictures.push_back({path, given.frameWidth, given.frameHeight, given.steps});
    }

    // Every picture is read, named and checked before anything is written;
    // one refusal and the header stays as it was.
    std::vector<SpriteEntry> sprites;
    std::unordered_map<std::string, std::string> taken;  // every identifier and macro of the header -> its picture
    // Five is the most one picture can take: its name, three macros and a separate mask.
    taken.reserve(pictures.size() * 5);
    for (const Picture& picture : pictures) {
        const std::string& path = picture.path;
        SpriteArt art;
        std::string error;
        // A picture refused here or below adds nothing to `taken`, so later pictures are not
        // compared with its name.
        if (!readSpriteArt(path, picture.frameWidth, picture.frameHeight, picture.steps, art, error)) {
            allTaken = refuse(path, error);
            continue;
        }
        // --name goes before the name made from the path, and both go through the same checks
        // below.
        std::string name = settings.name.empty() ? identifierFromPath(path) : settings.name;
        if (name.empty()) {
            allTaken = refuse(path, "its name gives no C identifier; give one with --name");
            continue;
        }
        if (std::string problem = nameProblem(name); !problem.empty()) {
            allTaken = refuse(path, "cannot be named \"" + name + "\": " + problem);
            continue;
        }
        // With --mask the given form holds for the whole run. Without it the choice is made anew
        // here, so one header may hold sprites with and without masks.
        MaskForm mask = settings.maskGiven ? settings.mask : hasTransparency(art) ? MaskForm::separate : MaskForm::none;
        std::string macro = macroName(name);
        // Everything the header will define for this sprite, not just the array. A picture named
        // ship with a separate mask also takes ship_mask, so another picture named ship_mask is
        // refused, whichever of the two comes first.
        std::vector<std::string> uses = {name, macro + "_WIDTH", macro + "_HEIGHT", macro + "_FRAMES"};
        if (mask == MaskForm::separate) uses.push_back(name + "_mask");
        bool clash = false;
        for (const std::string& use : uses)
            if (auto other = taken.find(use); other != taken.end() && !clash) {
                // Only the first clash of a picture is reported; one given twice would otherwise
                // print a line for each of its names.
                clash = true;
                allTaken = refuse(path, "its name \"" + use + "\" is also one of " + other->second +
                                            (other->second == path ? " (given twice)" : "") + "; rename one, or use --name");
            }
        if (clash) continue;
        // Done only once all the names have passed, so a picture with a clash leaves none of its
        // names behind.
        for (const std::string& use : uses) taken[use] = path;

        std::vector<SpriteFrame> frames = spriteTones(art, settings.tones);
        // The values are matched by position, so a change in the order of SpriteEntry's members
        // must be followed here. The form starts as "no mask" and is replaced below where there is
        // one.
        SpriteEntry sprite{name, baseName(path), art.width, art.height, static_cast<int>(frames.size()), "no mask", {}, {}, false, {}, {}};
        if (mask == MaskForm::interleaved) sprite.form = "mask interleaved";
        if (mask == MaskForm::separate) sprite.form = "mask separate";
        // The null pointer leaves sprite.mask empty unless the mask is separate. The packing and
        // the report below take that emptiness to mean that there is no second array.
        spriteBytes(frames, art.width, art.height, mask == MaskForm::interleaved, sprite.image,
                    mask == MaskForm::separate ? &sprite.mask : nullptr);
        if (settings.compress) {
            sprite.packed = true;
            // The plain image stays in the entry beside the packed one, as the report compares
            // their sizes.
            sprite.packedImage = packSprite(sprite.image, sprite.frames, mask == MaskForm::interleaved, settings.packing);
            // A separate mask is an array of its own with one byte per position, so it is packed
            // as not interleaved.
            if (!sprite.mask.empty()) sprite.packedMask = packSprite(sprite.mask, sprite.frames, false, settings.packing);
        }
        sprites.push_back(std::move(sprite));
    }
    // Tested once, after all the pictures: a single refusal stops the writing of both files, even
    // if the other pictures were good.
    if (!allTaken) {
        std::printf("Nothing written: %s is as it was\n", settings.output.c_str());
        return 1;
    }

    // The unpacker first: a header of packed sprites is never left without it.
    std::string unpacker;
    if (settings.compress) {
        std::size_t slash = settings.output.find_last_of("/\\");
        // The folder keeps its slash, so "out/sprites.h" puts the unpacker in "out/". Without a
        // folder its bare name is used.
        unpacker = (slash == std::string::npos ? std::string() : settings.output.substr(0, slash + 1)) + unpackerName;
        // The comma runs refuse for its message and then returns 1. The same form serves the
        // header below.
        if (!writeWhole(unpacker, unpackerHeader())) return refuse(unpacker, "cannot be written"), 1;
    }
    // The header gets its own name without the folder, so its text does not depend on where it is
    // written.
    if (!writeWhole(settings.output, spriteHeader(baseName(settings.output), sprites)))
        return refuse(settings.output, "cannot be written"), 1;
    // One line a sprite, written together.
    std::size_t plainBytes = 0, packedBytes = 0;
    std::string report;
    report.reserve(sprites.size() * 80);
    for (const SpriteEntry& sprite : sprites) {
        report.append(sprite.file).append(": ").append(sprite.name).append(", ");
        report.append(std::to_string(sprite.width)).append("x").append(std::to_string(sprite.height)).append(", ");
        report.append(std::to_string(sprite.frames)).append(sprite.frames == 1 ? " frame, " : " frames, ").append(sprite.form);
        if (sprite.packed) {
            std::size_t plain = sprite.image.size() + sprite.mask.size();
            // Adds up both arrays. The packed mask counts only where a plain mask exists, as
            // packedMask is otherwise not filled.
            std::size_t packed = sprite.packedImage.bytes.size() + (sprite.mask.empty() ? 0 : sprite.packedMask.bytes.size());
            // A sprite is called stored plain only if none of its arrays got smaller: with a
            // stored image but a packed mask the remark is left out.
            bool stored = sprite.packedImage.stored && (sprite.mask.empty() || sprite.packedMask.stored);
            report.append(", ").append(std::to_string(plain)).append(" bytes packed in ").append(std::to_string(packed));
            if (stored) report.append(" (stored plain: packing would not make it smaller)");
            // With --compress every sprite is marked packed, so these totals cover the whole
            // header; without it they stay 0 and are not printed.
            plainBytes += plain;
            packedBytes += packed;
        }
        report += '\n';
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::printf("Wrote %s: %zu sprite%s", settings.output.c_str(), sprites.size(), sprites.size() == 1 ? "" : "s");
    if (settings.compress) std::printf(", %zu bytes packed in %zu, and %s", plainBytes, packedBytes, unpacker.c_str());
    std::printf("\n");
    return 0;
}
