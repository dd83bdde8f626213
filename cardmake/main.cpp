// cardmake: makes a card (the games as NAME.HEX, their covers as NAME.sht,
// and the catalogue list.txt) from collections of games in one step.
//
//   cardmake [-o CARD] [cover options] SOURCE...
//
// In order: read what the card already holds (its catalogue, its files and
// its programs); find the games of the sources (collection.h); for each,
// check its program (intelHex.h), skip it where the card holds it already,
// give it a title and an 8.3 name of its own (cardNames.h), make its cover
// from the picture a person would pick with picfit's code, and write its
// files; then the catalogue, in title order, with hexlist's lines.

#include <stb_image.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "autoFrame.h"
#include "cardChoices.h"
#include "cardNames.h"
#include "collection.h"
#include "commandLine.h"
#include "coverArguments.h"
#include "coverDecision.h"
#include "coverDoubt.h"
#include "entryNames.h"
#include "fileOperands.h"
#include "imageFile.h"
#include "intelHex.h"
#include "makeCover.h"
#include "orientPicture.h"
#include "outputFile.h"
#include "pictureFile.h"
#include "platform.h"
#include "wholeFile.h"
#ifdef KIV_SIMULATED_DEVICE
#include "gameRun.h"
#include "titleRuns.h"
#endif

namespace fs = std::filesystem;

namespace {

// The cover options a card takes: all of picfit's but --crop, which names
// a region of one picture.
constexpr unsigned pictureOptionGroups = turnOptions | backgroundOption | lightOptions;

// The application flash of the chip, past its boot loader.
constexpr long programFlash = 28672;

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
        "                whose cover reads better (below)\n"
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
        "With best: a picture named cover (the collection's or your own choice) is\n"
        "always the cover. Else a picture that shows the display is taken before other\n"
        "pictures, named or not, but the game's own title screen, where its run found\n"
        "one, is taken before it (a screen of play, or the title's own screenshot). Art\n"
        "made for the game and the title screen are both made covers, and the one that\n"
        "shows more of what it shows (all but its ground) in clear shapes (pieces of one\n"
        "tone of 4 pixels or more) rather than specks (smaller pieces) is kept; a tie\n"
        "keeps the picture. The line says why, with both shares.\n"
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
        "the game's run showed, first shown S seconds in: an intro), or none;\n"
        "crop=X,Y,W,H names the part of the picture, as picfit crops. Edit them and run\n"
        "the same command again: that game's line and cover are made again from the\n"
        "choice, nothing else changes, and cardmake's own choosing never overwrites a\n"
        "choice. remove=yes takes the game off the card (its files and its line) and\n"
        "keeps it off; delete the section to add it again. With the collection,\n"
        "CARD.INI makes the same card in an empty folder, from any folder. A bad value\n"
        "is an error with its line number: that game keeps what it had, the rest is\n"
        "applied, and the status is 1. A card made before CARD.INI gets one, its covers\n"
        "as cover=kept. doubt= marks a cover cardmake is unsure of, and why; the\n"
        "doubtful are listed at the end of its output, to look at first.\n" +
        autoFramingHelp() +
        "Status: 0, or 1 when a game was refused, CARD.INI has an error or a file could\n"
        "not be written, 2 for a bad command line.\n";
    return text;
}

struct Settings {
    CoverOptions cover;
#ifdef KIV_SIMULATED_DEVICE
    CoverSource covers = CoverSource::best;
#else
    CoverSource covers = CoverSource::picture;
#endif
    unsigned jobs = 0;          // 0: one a core
    double runLimit = 60;       // seconds of a game's run
    fs::path card = ".";
    std::vector<std::string> sources;
};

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

// A line of the catalogue, with what it is sorted by.
struct Entry {
    std::string name, title, line;
};

// What the card holds before the run.
struct Card {
    std::vector<Entry> entries;                // the lines of its list.txt
    std::string catalogue;                     // list.txt's bytes as they were
    std::set<std::string> taken;               // names of its files and lines, upper case, no extension
    std::map<std::string, std::string> programs;  // a .hex's bytes -> its name
};

std::string trimRight(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

Card readCard(const fs::path& folder)
{
    Card card;
    std::string text;
    if (readWholeFile((folder / "list.txt").u8string().c_str(), text)) {
        card.catalogue = text;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            Entry entry{trimRight(line.substr(0, 8)), trimRight(line.size() > 9 ? line.substr(9) : ""), line};
            card.taken.insert(upperAscii(entry.name));
            card.entries.push_back(entry);
        }
    }
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string stem = upperAscii(it->path().stem().u8string());
        card.taken.insert(stem);
        if (upperAscii(it->path().extension().u8string()) == ".HEX" && it->is_regular_file(error)) {
            std::string bytes;
            if (readWholeFile(it->path().u8string().c_str(), bytes)) card.programs.emplace(bytes, stem);
        }
    }
    return card;
}

// A picture decoded, within the sizes picfit takes.
struct Decoded {
    std::unique_ptr<unsigned char, void (*)(void*)> rgba{nullptr, stbi_image_free};
    int width = 0, height = 0;
};

bool decodePicture(const fs::path& path, Decoded& picture)
{
    ImageFile file;
    if (!openImage(path.u8string().c_str(), file)) return false;
    if (!decodableSize(file.width, file.height)) {
        closeImage(file);
        return false;
    }
    picture.width = file.width;
    picture.height = file.height;
    picture.rgba.reset(decodeImage(file));
    return picture.rgba != nullptr;
}

// Whether a picture shows the display: two colours, 128k x 64k, as it is
// or inside a frame or bars of one colour.
bool showsTheDisplay(const Decoded& picture, Background background)
{
    const PictureRegion whole{0, 0, picture.width, picture.height};
    for (const PictureRegion& region : {whole, trimOuterMargin(picture.rgba.get(), picture.width, picture.height)}) {
        if (region.width != 2 * region.height || region.width % 128 != 0) continue;
        PictureOptions crop;
        crop.cropTo(region.x, region.y, region.width, region.height);
        RgbaPicture inside;
        orientPicture(picture.rgba.get(), picture.width, picture.height, crop, inside);
        TwoToneArt art;
        if (readTwoToneArt(inside.rgba.data(), inside.width, inside.height, background, art)) return true;
    }
    return false;
}

// Whether a picture is the folder's cover picture (cover.png, ...).
bool isCoverPicture(const fs::path& path) { return lowerAscii(path.stem().u8string()) == "cover"; }

// The picture a person would pick for the game, decoded: the folder's
// cover picture, else the first of its named pictures that decodes, else
// the first of the others that shows the display, else the first of them
// that decodes. With `screensFirst`, a picture that shows the display is
// taken before any other but the cover picture. Empty `chosen` when none;
// `isScreen` says whether it shows the display.
void pickPicture(const Game& game, Background background, bool screensFirst, Decoded& picture, fs::path& chosen,
                 bool& isScreen)
{
    auto broken = [](const fs::path& path) {
        std::printf("WARNING: %s: not a picture the decoder reads; trying the next picture\n", path.u8string().c_str());
    };
    Decoded fallback;
    fs::path fallbackPath;
    isScreen = false;
    for (const bool named : {true, false})
        for (const fs::path& path : named ? game.named : game.others) {
            Decoded candidate;
            if (!decodePicture(path, candidate)) {
                broken(path);
                continue;
            }
            const bool screen = showsTheDisplay(candidate, background);
            if ((screen && (screensFirst || !named)) || (named && (!screensFirst || isCoverPicture(path)))) {
                picture = std::move(candidate);
                chosen = path;
                isScreen = screen;
                return;
            }
            if (fallbackPath.empty()) {
                fallback = std::move(candidate);
                fallbackPath = path;
            }
        }
    picture = std::move(fallback);
    chosen = fallbackPath;
}

#ifdef KIV_SIMULATED_DEVICE
// The screen a run found, as a picture; `from` says which.
void titleScreenPicture(const TitleRun& run, Decoded& picture, std::string& from)
{
    picture.width = screenWidth;
    picture.height = screenHeight;
    unsigned char* rgba = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(screenWidth * screenHeight * 4)));
    for (std::size_t i = 0; i < run.screen.size(); ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = run.screen[i] ? 255 : 0;
        rgba[i * 4 + 3] = 255;
    }
    picture.rgba.reset(rgba);
    char when[96];
    std::snprintf(when, sizeof when, "its %s at %.2f s on the simulated device", run.titleFound ? "title screen" : "screen",
                  deviceSeconds(run.screenCycle));
    from = when;
}

// The games that will be run for their title screens, started before the
// card is made, so that they run while it is: those whose program is
// sound and new to the card, without pictures (or every one, for game
// covers). A game whose pictures all fail to decode is run when that is
// found.
std::vector<std::string> startTitleRuns(const std::vector<Game>& games, const Card& card, CoverSource covers,
                                        TitleRuns& runs)
{
    std::vector<std::string> wanted;
    std::set<std::string> seen;
    for (const Game& game : games) {
        if (covers == CoverSource::picture && !(game.named.empty() && game.others.empty())) continue;
        std::string program;
        if (!readWholeFile(game.hex.u8string().c_str(), program) || !checkIntelHex(program).valid) continue;
        if (card.programs.count(program) || !seen.insert(program).second) continue;
        runs.want(game.hex.u8string());
        wanted.push_back(game.hex.u8string());
    }
    return wanted;
}

// How many different programs stop at a screen before a title of their
// own for it to be a splash (a library's, shown by every game built on it).
constexpr std::size_t splashPrograms = 3;

// The splashes among the title screens of the runs started (each of a
// program of its own): the screens three or more of them took for their
// titles. Their games are run again, pressing past them.
std::vector<Screen> findSplashes(const std::vector<std::string>& started, TitleRuns& runs)
{
    std::map<Screen, std::vector<std::string>> programs;  // a title screen -> the games that took it
    for (const std::string& hexPath : started) {
        const TitleRun run = runs.take(hexPath);
        if (run.shown && run.titleFound) programs[run.screen].push_back(hexPath);
    }
    std::vector<Screen> splashes;
    for (const auto& [screen, games] : programs)
        if (games.size() >= splashPrograms) splashes.push_back(screen);
    for (const Screen& splash : splashes)
        for (const std::string& hexPath : programs[splash]) runs.want(hexPath, splashes);
    return splashes;
}

// What came of a game's run, past any splash. A screen several programs
// stop at is a splash only where pressing past it leads the game to a
// title of its own: a game that stays on it, or that goes into play (no
// title found after it), keeps it as its title, as the programs of a
// level pack share theirs.
TitleRun titleRunOf(const std::string& hexPath, const std::vector<Screen>& splashes, TitleRuns& runs)
{
    auto onSplash = [&](const TitleRun& run) {
        return run.shown && std::find(splashes.begin(), splashes.end(), run.screen) != splashes.end();
    };
    const TitleRun run = runs.take(hexPath);
    if (!onSplash(run)) return run;
    const TitleRun pressed = runs.take(hexPath, splashes);
    if (pressed.shown && pressed.titleFound && !onSplash(pressed)) return pressed;
    return run;
}
#endif

// A cover made as picfit makes it, as the page bytes of its .sht.
void coverBytes(const Decoded& picture, const CoverOptions& options, unsigned char bytes[pictureBytes],
                DisplayPixels lit)
{
    makeCover(picture.rgba.get(), picture.width, picture.height, options, lit);
    // The cover's page bytes, as hexlist makes them of the cover's PNG.
    std::vector<unsigned char> rgba(pictureSide * pictureSide * 4, 255);
    for (int i = 0; i < pictureSide * pictureSide; ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = lit[i] ? 255 : 0;
    pageBytes(rgba.data(), bytes);
}

bool writeFile(const fs::path& path, const void* bytes, std::size_t size)
{
    OutputFile file;
    const std::string name = path.u8string();
    if (!beginOutput(file, name.c_str())) return false;
    std::fwrite(bytes, 1, size, file.stream);
    return finishOutput(file);
}

// Where a game's cover was taken from, as cover= says it.
std::string coverValue(const CoverDecision& decision, const std::string& picture, const std::vector<std::string>& sources)
{
    switch (decision.take) {
    case CoverDecision::Take::picture: return coverPathFrom(fs::u8path(picture), sources);
    case CoverDecision::Take::screen: return titleScreenCover;
    case CoverDecision::Take::none: break;
    }
    return noCover;
}

// The cover the card maker chose for a game (CARD.INI's cover= and crop=),
// made into `bytes`; `said` says where it comes from. False, with
// `problem`, when it cannot be made.
struct ChoiceContext {
    const Settings& settings;
#ifdef KIV_SIMULATED_DEVICE
    TitleRuns& runs;
    const std::vector<Screen>& splashes;
#endif
};

bool chosenCover(const GameChoices& choice, const fs::path& hexPath, const ChoiceContext& context, bool& hasCover,
                 unsigned char bytes[pictureBytes], std::string& said, std::string& problem, int& problemLine)
{
    const std::string& cover = choice.cover.text;
    problemLine = choice.cover.line;
    hasCover = false;
    DisplayPixels lit;
#ifdef KIV_SIMULATED_DEVICE
    // A screen of a run made the cover.
    auto screenCover = [&](const TitleRun& run) {
        Decoded screen;
        std::string from;
        titleScreenPicture(run, screen, from);
        coverBytes(screen, context.settings.cover, bytes, lit);
        hasCover = true;
        said = "cover from " + from;
        return true;
    };
#endif
    if (cover == noCover) {
        said = "no cover";
        return true;
    }
    if (cover == keptCover) {
        problem = "cover=kept is the cover a card made before CARD.INI holds; give a picture's path, title screen or none";
        return false;
    }
    if (cover == titleScreenCover) {
#ifdef KIV_SIMULATED_DEVICE
        const TitleRun run = titleRunOf(hexPath.u8string(), context.splashes, context.runs);
        if (!run.shown) {
            problem = "cover=title screen: " + run.why;
            return false;
        }
        return screenCover(run);
#else
        (void)hexPath;
        problem = "cover=title screen: this build of cardmake cannot run games";
        return false;
#endif
    }
    if (lowerAscii(cover.substr(0, 10)) == screenAtCover) {
#ifdef KIV_SIMULATED_DEVICE
        // Another screen the game's runs showed (an intro, the screen before
        // a press), by when it was first shown, to the hundredth of a second.
        char* end = nullptr;
        const double seconds = std::strtod(cover.c_str() + 10, &end);
        if (end == cover.c_str() + 10 || std::string(end) != " s") {
            problem = "cover=" + cover + ": give screen at SECONDS s, as the page or hexrun says it (screen at 0.23 s)";
            return false;
        }
        std::vector<std::pair<std::uint64_t, const Screen*>> shown;
        const TitleRun first = context.runs.take(hexPath.u8string());
        const TitleRun decided = titleRunOf(hexPath.u8string(), context.splashes, context.runs);
        for (const TitleRun* run : {&first, &decided}) {
            if (!run->shown) continue;
            shown.emplace_back(run->screenCycle, &run->screen);
            for (const TitleRun::Intro& intro : run->intros) shown.emplace_back(intro.cycle, &intro.screen);
        }
        const std::pair<std::uint64_t, const Screen*>* nearest = nullptr;
        for (const auto& one : shown)
            if (std::fabs(deviceSeconds(one.first) - seconds) <= 0.0051 &&
                (nearest == nullptr || std::fabs(deviceSeconds(one.first) - seconds) <
                                           std::fabs(deviceSeconds(nearest->first) - seconds)))
                nearest = &one;
        if (nearest == nullptr) {
            problem = "cover=" + cover + ": its game's run showed no title or intro first shown then";
            return false;
        }
        TitleRun run;
        run.screen = *nearest->second;
        run.screenCycle = nearest->first;
        return screenCover(run);
#else
        problem = "cover=" + cover + ": this build of cardmake cannot run games";
        return false;
#endif
    }
    const fs::path path = coverPicturePath(cover, context.settings.sources, context.settings.card);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        problem = "cover=" + cover + ": no such picture";
        return false;
    }
    Decoded picture;
    if (!decodePicture(path, picture)) {
        problem = "cover=" + cover + ": not a picture the decoder reads";
        return false;
    }
    CoverOptions options = context.settings.cover;
    if (!choice.crop.text.empty()) {
        std::string why;
        readPictureOption("--crop", true, choice.crop.text, options.picture, why);
        if (std::string outside = cropProblem(options.picture, picture.width, picture.height); !outside.empty()) {
            problem = "crop=" + choice.crop.text + ": " + outside;
            problemLine = choice.crop.line;
            return false;
        }
    }
    coverBytes(picture, options, bytes, lit);
    hasCover = true;
    said = "cover from " + cover + (choice.crop.text.empty() ? "" : ", crop " + choice.crop.text);
    return true;
}

// Whether the standard error is a terminal, to show progress on.
bool errorsOnTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    useUtf8Console();
    const std::vector<std::string> arguments = commandArguments(argc, argv);
#ifdef KIV_SIMULATED_DEVICE
    // cardmake started again to run one game (titleRuns.h).
    if (arguments.size() >= 2 && arguments[0] == titleRunWorkerOption)
        return titleRunWorker(arguments[1], std::vector<std::string>(arguments.begin() + 2, arguments.end()));
#endif
    Settings settings;
    int status = 0;
    if (!parseArguments(arguments, settings, status)) return status;

    std::error_code error;
    fs::create_directories(settings.card, error);
    if (!fs::is_directory(settings.card)) {
        std::printf("ERROR: %s: not a folder\n", settings.card.u8string().c_str());
        return 1;
    }
    Card card = readCard(settings.card);
    bool written = true;
    int choiceProblems = 0;
    auto choiceProblem = [&](int line, const std::string& text) {
        std::printf("ERROR: %s line %d: %s\n", (settings.card / "CARD.INI").u8string().c_str(), line, text.c_str());
        ++choiceProblems;
    };

    // The card maker's choices (cardChoices.h), a section a game by its
    // name; a card from before CARD.INI gets a section for each game it
    // lists, from what it holds.
    std::string choicesText;
    const bool hadChoices = readWholeFile((settings.card / "CARD.INI").u8string().c_str(), choicesText);
    CardChoices choices = hadChoices ? readCardChoices(choicesText) : CardChoices{};
    for (const IniProblem& problem : choices.problems) choiceProblem(problem.line, problem.text);
    std::map<std::string, std::size_t> sectionIndex;  // a name -> its (first) section
    for (std::size_t i = choices.games.size(); i-- > 0;)
        if (!choices.games[i].name.empty()) sectionIndex[choices.games[i].name] = i;
    auto sectionOf = [&](const std::string& name) -> GameChoices* {
        const auto there = sectionIndex.find(upperAscii(name));
        return there == sectionIndex.end() ? nullptr : &choices.games[there->second];
    };
    auto addSection = [&](const std::string& name) -> GameChoices* {
        sectionIndex[name] = choices.games.size();
        choices.games.push_back(GameChoices{});
        choices.games.back().name = name;
        return &choices.games.back();
    };
    std::set<std::string> onTheCard;  // names of games listed, upper case
    for (const Entry& entry : card.entries) {
        // A line whose name is no file's on the card is left as it is.
        if (!isCardName(entry.name)) continue;
        onTheCard.insert(upperAscii(entry.name));
        if (sectionOf(entry.name) != nullptr) continue;
        GameChoices& game = *addSection(upperAscii(entry.name));
        game.title.text = entry.title;
        std::error_code error;
        game.cover.text = fs::exists(settings.card / fs::u8path(entry.name + ".sht"), error) ? keptCover : noCover;
        game.made.text = game.cover.text;
    }

    // Games taken off: their files and lines go; the section stays, with
    // the program, so that the game is not added again and its name stays
    // its own.
    int removed = 0;
    std::set<std::string> offTheCard;  // programs' digests
    for (GameChoices& game : choices.games) {
        if (game.name.empty() || !game.removed() || game.verbatim) continue;
        const fs::path hex = settings.card / fs::u8path(game.name + ".HEX");
        std::string program;
        if (onTheCard.count(game.name) || readWholeFile(hex.u8string().c_str(), program)) {
            std::error_code error;
            bool gone = true;
            for (const char* extension : {".HEX", ".sht"}) {
                const fs::path file = settings.card / fs::u8path(game.name + extension);
                if (fs::exists(file, error) && !removeFile(file.u8string().c_str())) gone = false;
            }
            if (!gone) {
                std::printf("ERROR: %s: cannot take %s off the card\n", settings.card.u8string().c_str(), game.name.c_str());
                written = false;
                continue;
            }
            std::string title = game.name;
            for (auto it = card.entries.begin(); it != card.entries.end(); ++it)
                if (upperAscii(it->name) == game.name) {
                    title = it->title;
                    card.entries.erase(it);
                    break;
                }
            for (auto it = card.programs.begin(); it != card.programs.end(); ++it)
                if (it->second == game.name) {
                    if (program.empty()) program = it->first;
                    card.programs.erase(it);
                    break;
                }
            onTheCard.erase(game.name);
            if (!program.empty()) game.program.text = programDigest(program);
            std::printf("Took \"%s\" off the card: %s.HEX, its cover and its line\n", title.c_str(), game.name.c_str());
            ++removed;
        } else if (game.program.text.empty()) {
            continue;  // a game of the collection, to be left off as it is named (below)
        }
        offTheCard.insert(game.program.text);
        card.taken.insert(game.name);
    }

    // On Windows the command prompt hands "games\*.hex" over as typed.
    std::vector<std::string> sources, missing;
    const bool allMatched = expandFileOperands(settings.sources, sources);
    const std::vector<Game> games = findGames(sources, settings.card, missing);
    for (const std::string& source : missing) std::printf("ERROR: %s: no such folder or file\n", source.c_str());

#ifdef KIV_SIMULATED_DEVICE
    TitleRuns runs(settings.jobs, settings.runLimit);
    // On a terminal, how far the runs are, and the time left, until the
    // games' lines are printed; each count is written over the last.
    const auto started = std::chrono::steady_clock::now();
    int shownWidth = 0;
    if (errorsOnTerminal())
        runs.onProgress([started, &shownWidth](std::size_t ended, std::size_t wanted) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const int left = static_cast<int>(seconds / static_cast<double>(ended) * static_cast<double>(wanted - ended) + 0.5);
            shownWidth = std::fprintf(stderr, "\r%zu of %zu games run, about %d:%02d left  ", ended, wanted, left / 60,
                                      left % 60);
            std::fflush(stderr);
        });
    const std::vector<Screen> splashes = findSplashes(startTitleRuns(games, card, settings.covers, runs), runs);
    runs.onProgress(nullptr);
    if (shownWidth > 0) std::fprintf(stderr, "\r%*s\r", shownWidth, "");
    const ChoiceContext context{settings, runs, splashes};
#else
    const ChoiceContext context{settings};
#endif

    int added = 0, kept = 0, leftOff = 0, changed = 0, refused = static_cast<int>(missing.size()) + (allMatched ? 0 : 1);
    std::set<std::string> addedNow;
    auto leaveOff = [&](const std::string& title) {
        std::printf("Left off \"%s\": CARD.INI takes it off the card\n", title.c_str());
        ++leftOff;
    };
    for (const Game& game : games) {
        const std::string hexName = game.hex.u8string();
        std::string program;
        if (!readWholeFile(hexName.c_str(), program)) {
            std::printf("ERROR: %s: cannot be read\n", hexName.c_str());
            ++refused;
            continue;
        }
        const HexCheck check = checkIntelHex(program);
        if (!check.valid) {
            std::printf("ERROR: %s: not Intel HEX: line %d: %s\n", hexName.c_str(), check.line, check.problem.c_str());
            ++refused;
            continue;
        }
        std::string title = catalogueTitle(game.title);
        if (auto there = card.programs.find(program); there != card.programs.end()) {
            std::printf("Kept \"%s\": its program is already on the card as %s.HEX\n", title.c_str(), there->second.c_str());
            ++kept;
            continue;
        }
        if (offTheCard.count(programDigest(program))) {
            leaveOff(title);
            continue;
        }
        if (check.programBytes > programFlash)
            std::printf("WARNING: %s: \"%s\" is %ld bytes of program, more than the chip's %ld\n", hexName.c_str(),
                        title.c_str(), check.programBytes, programFlash);

        const std::string name = shortNameFor(title, card.taken);
        // Taken off by the card maker before it was ever on this card (the
        // collection and CARD.INI made into a card anew).
        if (GameChoices* off = sectionOf(name); off != nullptr && off->removed() && !off->verbatim) {
            off->program.text = programDigest(program);
            card.taken.insert(name);
            leaveOff(title);
            continue;
        }
        if (!writeFile(settings.card / fs::u8path(name + ".HEX"), program.data(), program.size())) {
            std::printf("ERROR: %s: cannot write %s.HEX on the card\n", hexName.c_str(), name.c_str());
            ++refused;
            written = false;
            continue;
        }
        card.taken.insert(name);
        card.programs.emplace(program, name);
        addedNow.insert(name);

        // A section for the game already (CARD.INI brought to a card
        // made again): its choices are the card maker's.
        GameChoices* choice = sectionOf(name);
        const bool chosen = choice != nullptr && !choice->verbatim;
        if (chosen && choice->title.given()) title = catalogueTitle(choice->title.text);
        std::string said;
        bool hasCover = false;
        unsigned char cover[pictureBytes];
        std::string problem;
        int problemLine = 0;
        if (chosen && choice->cover.given() &&
            chosenCover(*choice, game.hex, context, hasCover, cover, said, problem, problemLine)) {
            said += " (CARD.INI)";
            // cardmake's own choice brought back in CARD.INI keeps its doubt.
            if (choice->made.text != madeNote(choice->cover.text, choice->crop.text)) choice->doubt.text.clear();
            choice->made.text = madeNote(choice->cover.text, choice->crop.text);
        } else {
            if (!problem.empty()) choiceProblem(problemLine, "[" + name + "] " + problem);
            // The game's candidates, each made a cover: the picture picked
            // of its folder, the screen its run found; then the one a person
            // would pick (coverDecision.h).
            CoverCandidates candidates;
            Decoded picture;
            fs::path picked;
            if (settings.covers != CoverSource::game)
                pickPicture(game, settings.cover.picture.background, settings.covers == CoverSource::best, picture,
                            picked, candidates.pictureIsScreen);
            unsigned char pictureCover[pictureBytes], screenCover[pictureBytes];
            DisplayPixels pictureLit, screenLit;
            DoubtFacts doubtFacts;
            if (!picked.empty()) {
                candidates.picture = picked.u8string();
                candidates.pictureIsCover = isCoverPicture(picked);
                coverBytes(picture, settings.cover, pictureCover, pictureLit);
                candidates.pictureLit = pictureLit;
            }
#ifdef KIV_SIMULATED_DEVICE
            if (picked.empty() || (settings.covers == CoverSource::best && !candidates.pictureIsCover)) {
                const TitleRun run = titleRunOf(game.hex.u8string(), splashes, runs);
                candidates.ran = true;
                candidates.shown = run.shown;
                candidates.titleFound = run.titleFound;
                candidates.why = run.why;
                if (run.shown) {
                    Decoded screen;
                    titleScreenPicture(run, screen, candidates.screenFrom);
                    coverBytes(screen, settings.cover, screenCover, screenLit);
                    candidates.screenLit = screenLit;
                }
                doubtFacts.shared = run.shown && std::find(splashes.begin(), splashes.end(), run.screen) != splashes.end();
            }
#endif
            const CoverDecision decision = decideCover(settings.covers, candidates);
            doubtFacts.covers = settings.covers;
            doubtFacts.candidates = &candidates;
            doubtFacts.take = decision.take;
            said = decision.said;
            hasCover = decision.take != CoverDecision::Take::none;
            if (hasCover)
                std::copy_n(decision.take == CoverDecision::Take::picture ? pictureCover : screenCover, pictureBytes, cover);
            const std::string value = coverValue(decision, candidates.picture, settings.sources);
            if (choice == nullptr) choice = addSection(name);
            if (!chosen || !choice->cover.given()) choice->cover.text = value;
            choice->made.text = value;
            choice->doubt.text = coverDoubt(doubtFacts).why;
        }
        if (!chosen || !choice->title.given()) choice->title.text = title;
        if (hasCover && !writeFile(settings.card / fs::u8path(name + ".sht"), cover, pictureBytes)) {
            said = "its cover could not be written: listed without one";
            written = false;
        }
        char line[64];
        catalogueLine(name.c_str(), title.c_str(), line, sizeof line);
        card.entries.push_back({name, title, line});
        onTheCard.insert(name);
        std::printf("Added \"%s\" as %s.HEX, %s\n", title.c_str(), name.c_str(), said.c_str());
        ++added;
    }

    // The card maker's edits of the games the card held: a title, a cover.
    for (GameChoices& choice : choices.games) {
        if (choice.name.empty() || choice.verbatim || addedNow.count(choice.name)) continue;
        if (!onTheCard.count(choice.name)) {
            if (choice.removed() && !choice.program.given()) {
                choiceProblem(choice.line, "[" + choice.name + "] remove=yes: no game of that name on the card");
                choice.verbatim = true;
            } else if (!choice.program.given()) {
                choiceProblem(choice.line, "[" + choice.name + "] is no game on the card");
                choice.verbatim = true;
            }
            continue;
        }
        auto entry = std::find_if(card.entries.begin(), card.entries.end(),
                                  [&](const Entry& e) { return upperAscii(e.name) == choice.name; });
        std::vector<std::string> what;
        if (choice.title.given() && catalogueTitle(choice.title.text) != entry->title) {
            entry->title = catalogueTitle(choice.title.text);
            char line[64];
            catalogueLine(entry->name.c_str(), entry->title.c_str(), line, sizeof line);
            entry->line = line;
            what.push_back("its title");
        }
        if (!choice.title.given()) choice.title.text = entry->title;
        if (!choice.cover.given()) choice.cover.text = choice.made.text.empty() ? keptCover : choice.made.text;
        const std::string note = madeNote(choice.cover.text, choice.crop.text);
        if (note != choice.made.text) {
            bool hasCover = false;
            unsigned char cover[pictureBytes];
            std::string said, problem;
            int problemLine = 0;
            const fs::path sht = settings.card / fs::u8path(entry->name + ".sht");
            std::error_code error;
            if (!chosenCover(choice, settings.card / fs::u8path(entry->name + ".HEX"), context, hasCover, cover, said,
                             problem, problemLine)) {
                choiceProblem(problemLine, "[" + choice.name + "] " + problem);
            } else if (hasCover ? !writeFile(sht, cover, pictureBytes)
                                : fs::exists(sht, error) && !removeFile(sht.u8string().c_str())) {
                std::printf("ERROR: %s: cannot write its cover\n", sht.u8string().c_str());
                written = false;
            } else {
                choice.made.text = note;
                choice.doubt.text.clear();
                what.push_back(said);
            }
        }
        if (what.empty()) continue;
        std::string whatText;
        for (const std::string& part : what) whatText += (whatText.empty() ? "" : ", ") + part;
        std::printf("Changed \"%s\" (%s.HEX): %s (CARD.INI)\n", entry->title.c_str(), entry->name.c_str(),
                    whatText.c_str());
        ++changed;
    }

    std::stable_sort(card.entries.begin(), card.entries.end(), [](const Entry& a, const Entry& b) {
        return catalogueBefore(a.title, a.name, b.title, b.name);
    });
    std::string catalogue;
    for (const Entry& entry : card.entries) catalogue += entry.line + "\r\n";
    if (catalogue != card.catalogue && !writeFile(settings.card / "list.txt", catalogue.data(), catalogue.size())) {
        std::printf("ERROR: %s: cannot write list.txt\n", settings.card.u8string().c_str());
        written = false;
    }

    // CARD.INI: the games in the catalogue's order, then those taken off,
    // then what was of no game, as it was written.
    std::vector<GameChoices> sections;
    for (const Entry& entry : card.entries)
        if (GameChoices* game = sectionOf(entry.name); game != nullptr) sections.push_back(*game);
    for (const GameChoices& game : choices.games)
        if (game.name.empty() || !onTheCard.count(game.name)) sections.push_back(game);
    const std::string newChoices = cardChoicesText(sections);
    if ((newChoices != choicesText || !hadChoices) &&
        !writeFile(settings.card / "CARD.INI", newChoices.data(), newChoices.size())) {
        std::printf("ERROR: %s: cannot write CARD.INI\n", settings.card.u8string().c_str());
        written = false;
    }

    std::string more;
    if (changed > 0) more += ", " + std::to_string(changed) + " changed";
    if (removed > 0) more += ", " + std::to_string(removed) + " taken off";
    if (leftOff > 0) more += ", " + std::to_string(leftOff) + " left off";
    if (choiceProblems > 0) more += ", " + std::to_string(choiceProblems) + " errors in CARD.INI";
    std::printf("Card %s: %d added, %d already there%s, %d refused; list.txt lists %d games\n",
                settings.card.u8string().c_str(), added, kept, more.c_str(), refused,
                static_cast<int>(card.entries.size()));
    std::fputs(doubtfulLines(sections).c_str(), stdout);
    return refused == 0 && choiceProblems == 0 && written ? 0 : 1;
}
