// The choice among a game's candidates: the cover picture always, a found
// title before any screen of play, art against the title screen by how it
// reads, and the line that says why.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "coverDecision.h"

namespace {

using Cover = std::array<std::uint8_t, 64 * 64>;
using Take = CoverDecision::Take;

Cover block()  // a square: one clear shape
{
    Cover lit{};
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 44; ++x) lit[static_cast<std::size_t>(y * 64 + x)] = 1;
    return lit;
}

Cover specks()  // a photo broken up: every other pixel
{
    Cover lit{};
    for (int i = 0; i < 64 * 64; ++i) lit[static_cast<std::size_t>(i)] = ((i / 64 + i) % 2) == 0;
    return lit;
}

}  // namespace

TEST(CoverDecision, APersonsOrder)
{
    const Cover clear = block(), broken = specks();
    auto picture = [&](bool cover, bool screen, const Cover& lit) {
        CoverCandidates c;
        c.picture = "g/pic.png";
        c.pictureIsCover = cover;
        c.pictureIsScreen = screen;
        c.pictureLit = lit.data();
        return c;
    };
    auto run = [&](CoverCandidates c, bool shown, bool found, const Cover& lit) {
        c.ran = true;
        c.shown = shown;
        c.titleFound = found;
        c.screenFrom = "its title screen";
        c.why = "its game crashed the chip";
        c.screenLit = lit.data();
        return c;
    };
    const CoverCandidates none;
    struct Case {
        const char* what;
        CoverSource covers;
        CoverCandidates candidates;
        Take take;
        std::string said;
    } cases[] = {
        {"no picture: the screen", CoverSource::best, run(none, true, false, clear), Take::screen, "cover from its title screen"},
        {"no picture, no screen", CoverSource::best, run(none, false, false, clear), Take::none,
         "no picture, and its game crashed the chip: listed without a cover"},
        {"game covers, no screen", CoverSource::game, run(none, false, false, clear), Take::none,
         "its game crashed the chip: listed without a cover"},
        {"no picture, not run", CoverSource::picture, none, Take::none, "no picture: listed without a cover"},
        {"picture covers: the picture", CoverSource::picture, run(picture(false, false, broken), true, true, clear),
         Take::picture, "cover from g/pic.png"},
        {"the cover picture, however its title reads", CoverSource::best, run(picture(true, false, broken), true, true, clear),
         Take::picture, "cover from g/pic.png (the folder's cover picture)"},
        {"the cover picture, not run", CoverSource::best, picture(true, false, broken), Take::picture,
         "cover from g/pic.png (the folder's cover picture)"},
        {"a found title before a screen of play", CoverSource::best, run(picture(false, true, clear), true, true, broken),
         Take::screen, "cover from its title screen (the title screen before g/pic.png, a screen of the game)"},
        {"a screen of play where no title was found", CoverSource::best, run(picture(false, true, clear), true, false, clear),
         Take::picture, "cover from g/pic.png (a screen of the game)"},
        {"art where the game crashed", CoverSource::best, run(picture(false, false, broken), false, false, clear),
         Take::picture, "cover from g/pic.png (its game crashed the chip)"},
        {"art where no title was found", CoverSource::best, run(picture(false, false, broken), true, false, clear),
         Take::picture, "cover from g/pic.png (its game held no title screen)"},
        {"a title clearer than the art", CoverSource::best, run(picture(false, false, broken), true, true, clear),
         Take::screen, "cover from its title screen (clearer than g/pic.png: 100% against 0% in clear shapes)"},
        {"art clearer than the title", CoverSource::best, run(picture(false, false, clear), true, true, broken),
         Take::picture, "cover from g/pic.png (clearer than its title screen: 100% against 0% in clear shapes)"},
        {"a tie keeps the art", CoverSource::best, run(picture(false, false, clear), true, true, clear), Take::picture,
         "cover from g/pic.png (clearer than its title screen: 100% against 100% in clear shapes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverDecision decision = decideCover(c.covers, c.candidates);
        EXPECT_EQ(decision.take, c.take);
        EXPECT_EQ(decision.said, c.said);
    }
}
