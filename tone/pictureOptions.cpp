/*
 * Turns option names and values into PictureOptions and back into arguments, and writes the usage
 * and help text. One table drives the name check, the synopsis and the help, while parsing and
 * writing back spell the names out again, so a new option has to be added in all three places.
 * Reading covers one option at a time; whether a crop fits can be told only once the picture's
 * size is known, so that is a separate check to make before the picture is cut.
 */
#include "pictureOptions.h"

#include <cstdio>
#include <cstdlib>

namespace {

// `group` is one bit of PictureOptionGroups, tested against a caller's mask. The order of the rows
// is the order in the synopsis and the help.
struct OptionText {
    unsigned group;
    const char* name;
    const char* value;  // as the synopsis and help show it
    const char* synopsisValue;
    // Text after the last '\n' would not be printed, as pictureOptionsHelp copies up to each line
    // end.
    const char* help;   // lines, each ending in '\n'
};

const OptionText optionTable[] = {
    {cropOption, "--crop", "X,Y,W,H", "X,Y,W,H",
     "the region of the picture to use, in its pixels: W x H from\n"
     "column X, row Y (0,0 the top left); none: the whole picture\n"},
    {turnOptions, "--rotate", "D", "90|180|270", "turn the picture D degrees clockwise: 90, 180 or 270 (0: not)\n"},
    {turnOptions, "--flip", "h|v", "h|v",
     "mirror the picture after turning it: h left to right, v top\n"
     "to bottom (none: not)\n"},
    {backgroundOption, "--background", "C", "black|white", "black (default) or white: what transparent parts become\n"},
    {lightOptions, "--brightness", "N", "N",
     "-100 to 100: each stored value moved N% of the way to white\n"
     "(N above 0) or to black (below 0)\n"},
    {lightOptions, "--contrast", "N", "N",
     "-100 to 100: stored values spread from mid-grey by\n"
     "(100+N)/(100-N): 50 triples the spread, -50 makes it a third;\n"
     "100 leaves black and white only, -100 mid-grey only\n"},
    {lightOptions, "--gamma", "G", "G",
     "0.2 to 5: each stored value v (0 black to 1 white) becomes\n"
     "v^(1/G): above 1 lightens the mid-tones, below 1 darkens them\n"
     "(brightness, contrast and gamma work in that order on the\n"
     "picture's stored, sRGB-coded values, as a picture editor's do,\n"
     "just before the tone method; 0 and 1 change nothing)\n"},
};

// A whole decimal integer, optionally signed, and nothing else.
bool readInteger(const std::string& text, long low, long high, long& number)
{
    // Where twelve characters overflow a long, strtol gives the nearest limit of the type, which
    // the ranges the callers pass still refuse.
    if (text.empty() || text.size() > 12) return false;
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A sign alone has no digits.
    if (at == text.size()) return false;
    for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    number = std::strtol(text.c_str(), nullptr, 10);
    return number >= low && number <= high;
}

// Digits with at most one decimal point ("2", "0.45", ".5"), nothing else.
bool readDecimal(const std::string& text, double low, double high, double& number)
{
    // Checked by hand because strtod alone would also take signs, exponents, "inf" and "nan".
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return false;
    }
    if (digits == 0 || points > 1 || text.size() > 24) return false;
    number = std::strtod(text.c_str(), nullptr);
    return number >= low && number <= high;
}

// "X,Y,W,H": four whole numbers, the corner from 0, the size from 1.
bool readRegion(const std::string& text, PictureOptions& options)
{
    // Kept apart until all four are good, so a bad region leaves `options` as it was.
    long parts[4];
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t comma = text.find(',', from);
        // A comma must follow the first three parts and none the fourth: "8,0,48" fails at the
        // third part, "8,0,48,48,1" at the fourth.
        if ((comma == std::string::npos) != (i == 3)) return false;
        std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // readInteger takes signs, so they are refused here. A size of at least 1 matters because
        // cropped() reads a width of 0 as no crop.
        if (part.empty() || part[0] == '+' || part[0] == '-' || !readInteger(part, i < 2 ? 0 : 1, 1000000, parts[i]))
            return false;
        // After the last part `comma` is npos and this wraps to 0, but the loop ends before it is
        // used.
        from = comma + 1;
    }
    options.cropX = static_cast<int>(parts[0]);
    options.cropY = static_cast<int>(parts[1]);
    options.cropWidth = static_cast<int>(parts[2]);
    options.cropHeight = static_cast<int>(parts[3]);
    return true;
}

std::string formatDecimal(double value)
{
    // The shortest form that reads back as the same number.
    char text[32];
    // %g drops trailing zeros, so starting at six digits still writes 2.2 as "2.2"; 17 digits
    // bring back any finite double. Gammas from 0.2 to 5 come out without an exponent, which
    // readDecimal would refuse.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace

bool isPictureOption(const std::string& name, unsigned groups)
{
    for (const OptionText& row : optionTable)
        if (name == row.name && (groups & row.group) != 0) return true;
    return false;
}

// `options` changes only when the value is good, and `problem` only when it is not. Groups are not
// checked here: a program that refuses some options has to ask isPictureOption first.
bool readPictureOption(const std::string& name, bool hasValue, const std::string& value, PictureOptions& options,
                       std::string& problem)
{
    // What the option takes, said the same when it is missing or wrong.
    std::string takes;
    // Each test below begins with `good`, so a missing value is not looked at and still reaches
    // the message at the end.
    bool good = hasValue;
    if (name == "--crop") {
        takes = "X,Y,W,H: a corner from 0,0 and a size from 1x1, in the picture's pixels (8,0,48,48), or none";
        if (good && value == "none") options.cropX = options.cropY = options.cropWidth = options.cropHeight = 0;
        else good = good && readRegion(value, options);
    } else if (name == "--rotate") {
        takes = "90, 180 or 270 (degrees clockwise), or 0";
        long degrees = 0;
        // The range and the remainder leave 0, 90, 180 and 270; 45 is refused. readInteger has
        // turned down an empty value before value[0] is read.
        good = good && readInteger(value, 0, 270, degrees) && degrees % 90 == 0 && value[0] != '+';
        if (good) options.rotate = static_cast<int>(degrees);
    } else if (name == "--flip") {
        takes = "h (left to right) or v (top to bottom), or none";
        if (good && value == "h") options.flip = Flip::horizontal;
        else if (good && value == "v") options.flip = Flip::vertical;
        else if (good && value == "none") options.flip = Flip::none;
        else good = false;
    } else if (name == "--background") {
        takes = "black or white";
        if (good && value == "black") options.background = Background::black;
        else if (good && value == "white") options.background = Background::white;
        else good = false;
    } else if (name == "--brightness" || name == "--contrast") {
        takes = "a whole number from -100 to 100 (0 changes nothing)";
        long number = 0;
        good = good && readInteger(value, -100, 100, number);
        if (good) (name == "--brightness" ? options.brightness : options.contrast) = static_cast<int>(number);
    } else if (name == "--gamma") {
        takes = "a number from 0.2 to 5 (1 changes nothing)";
        double number = 1.0;
        good = good && readDecimal(value, 0.2, 5.0, number);
        if (good) options.gamma = number;
    } else {
        problem = "unknown option " + name;
        return false;
    }
    // For "--rotate 45" this gives: --rotate takes 90, 180 or 270 (degrees clockwise), or 0, not
    // "45".
    if (!good) problem = hasValue ? name + " takes " + takes + ", not \"" + value + "\"" : name + " needs " + takes;
    return good;
}

std::string pictureOptionsSynopsis(unsigned groups, const std::string& indent)
{
    std::string text, line = indent;
    for (const OptionText& row : optionTable) {
        if ((groups & row.group) == 0) continue;
        std::string item = std::string("[") + row.name + " " + row.synopsisValue + "]";
        // An item is never split, and a line may be exactly 80 long. With every group and an empty
        // indent, the first four items make 78 characters; the fifth would make 95, so it starts a
        // new line. The first test keeps an item too long for any line from leaving a blank one
        // before it.
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 80) {
            text += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    // The last line is still pending here; with no matching group the result is empty.
    if (line.size() > indent.size()) text += line + "\n";
    return text;
}

std::string pictureOptionsHelp(unsigned groups, int column)
{
    std::string text;
    for (const OptionText& row : optionTable) {
        if ((groups & row.group) == 0) continue;
        // The option and its value, then the text from `column`, or from
        // the next line where they do not leave room.
        std::string first = std::string("  ") + row.name + " " + row.value;
        // "  --crop X,Y,W,H" is 16 characters: for column 20 it gets four spaces, for column 16
        // the help starts on the next line, since nothing would separate the two.
        first = first.size() < static_cast<std::size_t>(column)
                    ? first + std::string(static_cast<std::size_t>(column) - first.size(), ' ')
                    : first + "\n" + std::string(static_cast<std::size_t>(column), ' ');
        std::string help = row.help;
        std::size_t from = 0;
        // `from` is 0 only for the first help line, which goes beside the option; later lines get
        // the indent alone. Each piece keeps its '\n'.
        for (std::size_t end = help.find('\n'); end != std::string::npos; from = end + 1, end = help.find('\n', from))
            text += (from == 0 ? first : std::string(static_cast<std::size_t>(column), ' ')) +
                    help.substr(from, end + 1 - from);
    }
    return text;
}

// Name and value are separate entries, each pair fit for readPictureOption. The values skipped
// here must stay the defaults of PictureOptions, or reading the list into a fresh one would give
// something else.
std::vector<std::string> pictureOptionArguments(const PictureOptions& options)
{
    std::vector<std::string> arguments;
    auto add = [&](const char* name, const std::string& value) {
        arguments.push_back(name);
        arguments.push_back(value);
    };
    if (options.cropped())
        add("--crop", std::to_string(options.cropX) + "," + std::to_string(options.cropY) + "," +
                          std::to_string(options.cropWidth) + "," + std::to_string(options.cropHeight));
    if (options.rotate != 0) add("--rotate", std::to_string(options.rotate));
    if (options.flip != Flip::none) add("--flip", options.flip == Flip::horizontal ? "h" : "v");
    if (options.background != Background::black) add("--background", "white");
    if (options.brightness != 0) add("--brightness", std::to_string(options.brightness));
    if (options.contrast != 0) add("--contrast", std::to_string(options.contrast));
    if (options.gamma != 1.0) add("--gamma", formatDecimal(options.gamma));
    return arguments;
}

std::string cropProblem(const PictureOptions& options, int w, int h)
{
    if (!options.cropped()) return "";
    // Added as long long so that the sum cannot overflow an int. Touching the edge is allowed:
    // column 8 with width 48 fits a picture 56 wide, but not one of 55. orientPicture copies
    // without checking, so this has to come first.
    if (static_cast<long long>(options.cropX) + options.cropWidth <= w &&
        static_cast<long long>(options.cropY) + options.cropHeight <= h)
        return "";
    return "the region " + std::to_string(options.cropX) + "," + std::to_string(options.cropY) + "," +
           std::to_string(options.cropWidth) + "," + std::to_string(options.cropHeight) +
           " of --crop reaches outside the picture, which is " + std::to_string(w) + "x" + std::to_string(h);
}
