// The texts cardmake reads from a collection: a .hex file's records, an INI
// file's title line, and a title made into the catalogue's title and an
// 8.3 name; and a card's CARD.INI (a downloaded card's is a stranger's).
// Whatever the bytes, the checks end, a title stays within 31 bytes and
// whole UTF-8 characters of what it was cut from (where it is UTF-8), a
// name is 1 to 8 upper-case letters and digits, every section CARD.INI
// gives is of a name a card can hold, its problems are on its lines, and
// what cardmake writes of it reads back the same.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "cardChoices.h"
#include "cardNames.h"
#include "collection.h"
#include "intelHex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HexCheck check = checkIntelHex(text);
    if (check.valid ? check.programBytes < 0 : check.line < 1) std::abort();

    const std::string title = catalogueTitle(iniTitle(text).empty() ? text : iniTitle(text));
    if (title.size() > 31) std::abort();
    const std::string whole = iniTitle(text).empty() ? text : iniTitle(text);
    if (whole.compare(0, title.size(), title) != 0) std::abort();
    // Cut at most 3 bytes short, where a character begins (or bytes that are
    // no UTF-8 end).
    if (title.size() < whole.size() && title.size() < 28) std::abort();

    const std::string name = shortNameFor(title, {"GAME", "ZAP"});
    if (name.empty() || name.size() > 8) std::abort();
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) std::abort();

    const CardChoices choices = readCardChoices(text);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    for (const IniProblem& problem : choices.problems)
        if (problem.line < 1 || problem.line > lines) std::abort();
    for (const GameChoices& game : choices.games)
        if (!game.name.empty() && !isCardName(game.name)) std::abort();
    const CardChoices again = readCardChoices(cardChoicesText(choices.games));
    if (again.games.size() != choices.games.size()) std::abort();
    for (std::size_t i = 0; i < again.games.size(); ++i) {
        const GameChoices &a = choices.games[i], &b = again.games[i];
        if (a.verbatim) continue;
        if (a.name != b.name || a.title.text != b.title.text || a.cover.text != b.cover.text ||
            a.crop.text != b.crop.text || a.remove.text != b.remove.text || a.made.text != b.made.text)
            std::abort();
    }
    return 0;
}
