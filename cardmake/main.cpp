// cardmake: makes a card (the games as NAME.HEX, their covers as NAME.sht,
// and the catalogue list.txt) from collections of games in one step.
//
//   cardmake [-o CARD] [cover options] SOURCE...
//
// The card's steps, in order, each in a file of its own (cardMaking.h):
// read what the card already holds (its catalogue, its files, its programs
// and its CARD.INI); find the games of the sources and check each; run
// them on the simulated device; press past the screens several of them
// stop at; decide each game's cover; write the card, list.txt in title
// order with hexlist's lines, and CARD.INI.

#include <string>
#include <vector>

#include "cardMaking.h"
#include "fileOperands.h"
#include "platform.h"
#ifdef KIV_SIMULATED_DEVICE
#include "titleRuns.h"
#endif

int main(int argc, char** argv)
{
    useUtf8Console();
    const std::vector<std::string> arguments = commandArguments(argc, argv);
#ifdef KIV_SIMULATED_DEVICE
    // cardmake started again to run one game (titleRuns.h).
    if (arguments.size() >= 2 && arguments[0] == titleRunWorkerOption)
        return titleRunWorker(arguments[1], std::vector<std::string>(arguments.begin() + 2, arguments.end()));
#endif
    CardMaking making;
    int status = 0;
    if (!parseArguments(arguments, making.settings, status)) return status;

    if (!readCard(making)) return 1;
    findCollectionGames(making);
    runGames(making);
    pressPastSharedScreens(making);
    for (CollectionGame& game : making.games)
        if (addProgram(making, game)) addCover(making, game, decideGameCover(making, game));
    applyCardEdits(making);
    writeCatalogueAndChoices(making);
    return reportCard(making);
}
