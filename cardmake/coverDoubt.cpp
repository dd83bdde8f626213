/*
 * Finds the first reason to doubt a cover already chosen, and lists the games in doubt. coverDoubt
 * looks at how the cover was come by before it measures pixels, and returns at the first reason,
 * so the order of its tests decides which one is said. doubtfulLines works from the reasons stored
 * in the sections.
 */
#include "coverDoubt.h"

#include "coverChoice.h"

namespace {

double litShare(const std::uint8_t* lit)
{
    int on = 0;
    for (int i = 0; i < 64 * 64; ++i) on += lit[i] != 0;
    return on / 4096.0;
}

}  // namespace

CoverDoubt coverDoubt(const DoubtFacts& facts)
{
    using Take = CoverDecision::Take;
    // Covers from pictures alone are the card maker's own order: nothing
    // was weighed. A game without a cover says so on its line.
    if (facts.covers == CoverSource::picture || facts.take == Take::none || facts.candidates == nullptr) return {};
    const CoverCandidates& c = *facts.candidates;
    // The folder's cover picture is the collection's own choice.
    if (facts.take == Take::picture && c.pictureIsCover) return {};
    const bool noTitle = c.ran && c.shown && !c.titleFound;
    if (facts.take == Take::screen) {
        if (facts.shared) return {"a screen other programs show too"};
        if (noTitle) return {"no title found: the screen its run ended on"};
    } else if (c.pictureIsScreen && noTitle) {
        return {"a screenshot, where its run found no title"};
    }
    const std::uint8_t* lit = facts.take == Take::picture ? c.pictureLit : c.screenLit;
    if (lit == nullptr) return {};
    const double share = litShare(lit);
    const CoverClarity clarity = coverClarity(lit);
    // Of 4096 pixels, 20 lit is too few and 21 enough; 4015 lit is too many. A cover with hardly
    // any shapes but many specks gets past this test and scores 0 in the next.
    if (share < DoubtBounds::leastLit || share > DoubtBounds::mostLit ||
        (clarity.shapes < CoverClarity::leastShapes && clarity.specks < CoverClarity::leastShapes))
        return {"a cover that shows next to nothing"};
    if (clarity.score() < DoubtBounds::leastClarity)
        return {facts.take == Take::screen ? "its lettering lost in the shrink" : "a grainy picture (a photo?)"};
    // Reached only by a cover that scored at least leastClarity, so here the picture and the title
    // both read.
    if (facts.take == Take::picture && !c.pictureIsScreen && c.ran && c.shown && c.titleFound && c.screenLit != nullptr &&
        coverClarity(c.screenLit).score() >= DoubtBounds::leastClarity)
        return {"its picture won on clarity alone over its title screen"};
    return {};
}

std::string doubtfulLines(const std::vector<GameChoices>& sections)
{
    std::string lines;
    int count = 0;
    for (const GameChoices& game : sections) {
        // A section skipped here is left out of both the lines and the count, so the heading's
        // figure matches the lines under it.
        if (game.name.empty() || game.verbatim || game.removed() || game.doubt.text.empty()) continue;
        lines += "  " + game.name + ".HEX \"" + game.title.text + "\": " + game.doubt.text + "\n";
        ++count;
    }
    if (count == 0) return "";
    return std::to_string(count) + (count == 1 ? " cover" : " covers") + " in doubt, to look at first (doubt= in CARD.INI):\n" +
           lines;
}
