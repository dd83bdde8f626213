// What a person may do to a picture before it is made two tones, in the
// order it is done: crop, turn and mirror, (fit), adjust the light. picfit
// and spritegen read these options with one parser, from one table of
// names, values and help, so both programs (and anything that makes their
// command lines) speak of them alike.
#pragma once

#include <string>
#include <vector>

enum class Flip { none, horizontal, vertical };
enum class Background { black, white };

struct PictureOptions {
    // --crop X,Y,W,H: the region of the source picture, in its pixels
    // (cropWidth 0: the whole picture).
    int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
    int rotate = 0;  // --rotate: degrees clockwise, 0, 90, 180 or 270
    Flip flip = Flip::none;
    // --background: what transparent parts (and contain's bars) become.
    Background background = Background::black;
    // --brightness, --contrast (-100 to 100) and --gamma (0.2 to 5), on
    // stored (sRGB-coded) values: see adjustLight.h.
    int brightness = 0, contrast = 0;
    double gamma = 1.0;

    bool cropped() const { return cropWidth > 0; }
    void cropTo(int x, int y, int width, int height)
    {
        cropX = x;
        cropY = y;
        cropWidth = width;
        cropHeight = height;
    }
    bool reshapes() const { return cropped() || rotate != 0 || flip != Flip::none; }
    bool lightNeutral() const { return brightness == 0 && contrast == 0 && gamma == 1.0; }
};

// Groups of the options, so a program can take some and refuse the others.
enum PictureOptionGroups : unsigned {
    cropOption = 1,        // --crop
    turnOptions = 2,       // --rotate, --flip
    backgroundOption = 4,  // --background
    lightOptions = 8,      // --brightness, --contrast, --gamma
    allPictureOptions = 15
};

// Whether `name` ("--crop"...) is one of the options of `groups`.
bool isPictureOption(const std::string& name, unsigned groups);

// Reads picture option `name` with `value` into `options`. `hasValue`
// false: the command line ended before its value. False, with `problem`
// saying what is wrong (the option and what it takes), for a missing value
// or one out of range.
bool readPictureOption(const std::string& name, bool hasValue, const std::string& value, PictureOptions& options,
                       std::string& problem);

// The options of `groups` in a usage line ("[--crop X,Y,W,H] [--rotate
// 90|180|270]..."), wrapped to lines that begin with `indent`.
std::string pictureOptionsSynopsis(unsigned groups, const std::string& indent);

// Their help, one option after another as --help shows it (two spaces, the
// option and its value, the text from column `column`).
std::string pictureOptionsHelp(unsigned groups, int column);

// The options that make `options` again on a command line, empty for the
// defaults: "--crop 4,0,32,32 --rotate 90".
std::vector<std::string> pictureOptionArguments(const PictureOptions& options);

// An empty string when the region of --crop lies inside a w x h picture,
// else why not, naming the picture's size.
std::string cropProblem(const PictureOptions& options, int w, int h);
