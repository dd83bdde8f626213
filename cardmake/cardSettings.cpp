#include "cardSettings.h"

#include <cstdlib>

#include "commandLine.h"
#include "coverArguments.h"

namespace fs = std::filesystem;

namespace {

// The cover options a card takes: all of picfit's but --crop, which names
// a region of one picture.
constexpr unsigned pictureOptionGroups = turnOptions | backgroundOption | lightOptions;

std::string usageText()
{
    static const std::string text =
        "usage: cardmake [-o CARD] [--covers picture|game|best] [-j JOBS]\n"
        "                [--run-limit SECONDS]\n" +
        coverOptionsSynopsis(pictureOptionGroups, "                ") +
        "                SOURCE...\n"
        "       cardmake -h | --help | --version\n"
        "Makes a card from collections of games: each game's program as NAME.HEX, its\n"
        "cover as NAME.sht and its line in list.txt, in the folder CARD. SOURCE is a\n"
        "folder, searched to any depth for .hex files, or a .hex file; on Windows it may\n"
        "hold the wildcards * and ?, expanded as a Unix shell expands them.\n"
        "  -o CARD       the card's folder (default: the working directory)\n"
        "  --covers picture|game|best\n"
        "                where covers come from: picture (or art), the game's picture,\n"
        "                and for a game without one its title screen, as hexrun finds\n"
        "                it on the simulated device; game, every game's title screen;\n"
        "                best (default), of its picture and its title screen, the one\n"
        "                a person would pick (below)\n"
        "  -j, --jobs JOBS\n"
        "                how many games run at once to find their title screens, each\n"
        "                in a process of its own (default: one for each core)\n"
        "  --run-limit SECONDS\n"
        "                the longest a game's run may take, in this computer's time\n"
        "                (default 60); a run that takes longer is stopped\n" +
        fitHelp() + pictureOptionsHelp(turnOptions | backgroundOption | lightOptions, 16) + toneHelp() +
        "A game's title: the title= line of an .ini file in its folder, when the folder\n"
        "holds that one game; else the folder's name, when it holds only that .hex; else\n"
        "the .hex file's name. The catalogue holds 31 bytes of it.\n"
        "Its picture, of those in its folder (where games share a folder, those whose\n"
        "names begin with the game's): one named cover, like the .hex file, like the\n"
        "title, or title first; then one that shows the display (two colours, 128x64 at\n"
        "any whole scale, as it is or in a frame or bars); then any other, by name. A\n"
        "picture that does not decode is named and the next tried; a game without one\n"
        "gets its title screen (a game that crashes or shows nothing is listed without a\n"
        "cover). The cover is made as picfit makes it with the options given.\n"
        "With best: the picture and the title screen are made covers and judged as the\n"
        "device shows them, in a person's order: 1 a picture named cover (the\n"
        "collection's or your own choice); 2 the game's title screen where its cover\n"
        "shows the game's name (letters whose strokes are kept, not text that names\n"
        "nothing); 3 art made for the game whose cover reads (most of it in clear shapes,\n"
        "pieces of one tone of 4 pixels or more, not specks); 4 a screen of the game (a\n"
        "title with no name, a picture of the display or of its shape, 2:1 or 7:4), the\n"
        "game's own first; 5 anything else (a menu, help or a prompt, a cover nearly\n"
        "blank, specks). The line says which class won and over what. A title of class\n"
        "5 shown before any press is pressed on once (A): where a title of another\n"
        "class holds after it, it was an intro. Programs of one game (titles alike but\n"
        "for their part's number) share a title: cover=title screen of PATH in\n"
        "CARD.INI.\n"
        "A screen that three or more different programs stop at before their titles is\n"
        "a splash (a library's): those games are run again and pressed past it (A, then\n"
        "B) to their own titles; a game that stays on it, or goes into play with no\n"
        "title after it, keeps it as its title (the programs of a level pack share one).\n"
        "Its name on the card: the title's letters and digits, upper case, 8 at most\n"
        "(GAME when it has none); a name taken gets a number (LIONTAM2...): every name\n"
        "is its own 8.3 name, on the card however it is copied there.\n"
        "A card that holds games already keeps them, their lines and files; a game whose\n"
        "program is on the card already is not added again, so running again changes\n"
        "nothing. Nothing else on the card is touched; every file is written whole or\n"
        "not at all. list.txt lists the games in title order, case ignored.\n"
        "The card's choices are kept in its CARD.INI (the device ignores it), a section\n"
        "a game under its name: [LIONTAME], title= as list.txt shows it, and cover=,\n"
        "where its cover comes from: a picture's path (absolute, or from the folder of\n"
        "the collection that holds it), title screen, screen at S s (another screen\n"
        "the game's run showed, first shown S seconds in: an intro), title screen of\n"
        "PATH (that .hex file's, a program of the same game, its path as a picture's),\n"
        "or none; crop=X,Y,W,H names the part of the picture, as picfit crops. Edit\n"
        "them and run the same command again: that game's line and cover are made again\n"
        "from the choice, nothing else changes, and cardmake's own choosing never\n"
        "overwrites a choice. remove=yes takes the game off the card (its files and its\n"
        "line) and keeps it off; delete the section to add it again. With the\n"
        "collection, CARD.INI makes the same card in an empty folder, from any folder. A\n"
        "bad value is an error with its line number: that game keeps what it had, the\n"
        "rest is applied, and the status is 1. A card made before CARD.INI gets one,\n"
        "its covers as cover=kept. doubt= marks a cover cardmake is unsure of, and why;\n"
        "the doubtful are listed at the end of its output, to look at first.\n" +
        autoFramingHelp() +
        "Status: 0, or 1 when a game was refused, CARD.INI has an error or a file could\n"
        "not be written, 2 for a bad command line.\n";
    return text;
}

}  // namespace

bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status)
{
    CoverCommandLine line;
    auto covers = [&](const std::string&, OptionArgument& option, std::string& problem) {
        std::string value;
        if (option.name() == "-j" || option.name() == "--jobs") {
            char* end = nullptr;
            const long jobs = option.value(value) ? std::strtol(value.c_str(), &end, 10) : 0;
            if (end == nullptr || *end != '\0' || jobs < 1 || jobs > 256)
                problem = option.name() + " needs a number of jobs from 1 to 256";
            else
                settings.jobs = static_cast<unsigned>(jobs);
            return true;
        }
        if (option.name() == "--run-limit") {
            char* end = nullptr;
            const double seconds = option.value(value) ? std::strtod(value.c_str(), &end) : 0;
            if (end == nullptr || *end != '\0' || !(seconds > 0 && seconds <= 86400))
                problem = "--run-limit needs a number of seconds above 0";
            else
                settings.runLimit = seconds;
            return true;
        }
        if (option.name() != "--covers") return false;
        if (!option.value(value))
            problem = "--covers needs a value";
        else if (value == "picture" || value == "art")
            settings.covers = CoverSource::picture;
        else if (value == "game")
            settings.covers = CoverSource::game;
        else if (value == "best")
            settings.covers = CoverSource::best;
        else
            problem = "--covers " + value + ": give picture, game or best";
        return true;
    };
    if (!readCoverCommandLine(arguments, "cardmake", pictureOptionGroups, usageText(), covers, line, status))
        return false;
#ifndef KIV_SIMULATED_DEVICE
    if (settings.covers != CoverSource::picture)
        return status = badCommandLine("--covers: this build of cardmake cannot run games; give picture", usageText().c_str()), false;
#endif
    if (line.operands.empty())
        return status = badCommandLine("no games: give folders of games or .hex files", usageText().c_str()), false;
    settings.cover = line.cover;
    if (!line.folder.empty()) settings.card = fs::u8path(line.folder);
    settings.sources = line.operands;
    return true;
}

