// The options that say how a picture becomes a cover, as picfit reads them
// and cardmake takes them on for every cover of a card: --fit, --dither,
// --threshold, --no-refine, --invert and the picture options of
// pictureOptions.h. One reader, one help, so the two programs speak alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commandLine.h"
#include "makeCover.h"

// What reading one argument gave.
enum class CoverArgument { taken, notACoverOption, bad };

// The state of a command line's cover options while it is read.
struct CoverArguments {
    CoverOptions cover;
    unsigned pictureGroups;  // the picture options taken (pictureOptions.h)
    bool ditherGiven = false, thresholdGiven = false;
    explicit CoverArguments(unsigned groups) : pictureGroups(groups) { cover.fit = FitMode::autoFrame; }
};

// Reads the argument `arg` (its option read as `option`) when it is one of
// the cover options: taken, with `arguments` updated; bad, with `problem`;
// or not a cover option.
CoverArgument readCoverArgument(const std::string& arg, OptionArgument& option, CoverArguments& arguments,
                                std::string& problem);

// Settles what the options imply once all are read (--threshold alone means
// --dither none). False, with `problem`, where they contradict each other.
bool finishCoverArguments(CoverArguments& arguments, std::string& problem);

// The usage lines of the cover options, each line beginning with `indent`.
std::string coverOptionsSynopsis(unsigned pictureGroups, const std::string& indent);

// --fit's help, and --dither's, --threshold's, --no-refine's and --invert's,
// as --help shows them (the text from column 16).
std::string fitHelp();
std::string toneHelp();

// How --fit auto frames a picture, a paragraph of --help.
std::string autoFramingHelp();

// A whole command line of a program that makes covers: the cover options
// (of `pictureGroups`), -o FOLDER, --help, --version, "--", the program's
// own options, which `own` takes (it returns whether it took the option, as
// typed and as read, reading its value if it has one, and sets `problem`
// where that value is bad) and the operands. False
// where the run ends here, `status` its exit status (the help or version
// printed, or a bad command line reported with `usage`).
struct CoverCommandLine {
    CoverOptions cover;
    std::string folder;  // -o, empty when not given
    std::vector<std::string> operands;
};
bool readCoverCommandLine(const std::vector<std::string>& arguments, const char* program, unsigned pictureGroups,
                          const std::string& usage,
                          const std::function<bool(const std::string& arg, OptionArgument& option, std::string& problem)>& own,
                          CoverCommandLine& line, int& status);
