// The choice among a game's candidates, by a person's order: the cover
// picture; a title that shows the name; art that reads; a screen of the
// game (its own first); anything else; and the line that says which class
// won and why.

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

Cover name()  // five letters 12 tall, strokes a pixel wide
{
    Cover lit{};
    for (int y = 20; y < 32; ++y)
        for (int x = 4; x < 59; ++x) {
            const int cx = (x - 4) % 11;
            lit[static_cast<std::size_t>(y * 64 + x)] = cx < 8 && (cx == 0 || cx == 7 || y == 20 || y == 31);
        }
    return lit;
}

Cover menu()  // two rows of six letters 7 tall: text that names nothing
{
    Cover lit{};
    for (int top : {14, 30})
        for (int y = top; y < top + 7; ++y)
            for (int x = 4; x < 46; ++x) {
                const int cx = (x - 4) % 7;
                lit[static_cast<std::size_t>(y * 64 + x)] = cx < 5 && (cx == 0 || cx == 4 || y == top || y == top + 6);
            }
    return lit;
}

}  // namespace

TEST(CoverDecision, APersonsOrder)
{
    const Cover clear = block(), broken = specks(), named = name(), text = menu();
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
        CoverClass won;
        std::string said;
    } cases[] = {
        // Only one candidate, or a source given: no classes compared.
        {"no picture: the screen", CoverSource::best, run(none, true, false, clear), Take::screen, CoverClass::gameScreen,
         "cover from its title screen (class 4, a screen of the game)"},
        {"game covers: the screen as it is", CoverSource::game, run(none, true, true, broken), Take::screen, CoverClass::none,
         "cover from its title screen"},
        {"no picture, no screen", CoverSource::best, run(none, false, false, clear), Take::none, CoverClass::none,
         "no picture, and its game crashed the chip: listed without a cover"},
        {"game covers, no screen", CoverSource::game, run(none, false, false, clear), Take::none, CoverClass::none,
         "its game crashed the chip: listed without a cover"},
        {"no picture, not run", CoverSource::picture, none, Take::none, CoverClass::none, "no picture: listed without a cover"},
        {"picture covers: the picture", CoverSource::picture, run(picture(false, false, broken), true, true, named),
         Take::picture, CoverClass::none, "cover from g/pic.png"},
        {"art where the game crashed", CoverSource::best, run(picture(false, false, clear), false, false, clear),
         Take::picture, CoverClass::gameArt, "cover from g/pic.png (class 3, art made for the game; its game crashed the chip)"},
        // 1: the cover picture, whatever else there is.
        {"the cover picture, however its title reads", CoverSource::best, run(picture(true, false, broken), true, true, named),
         Take::picture, CoverClass::coverPicture, "cover from g/pic.png (class 1, the folder's cover picture)"},
        {"the cover picture, not run", CoverSource::best, picture(true, false, broken), Take::picture,
         CoverClass::coverPicture, "cover from g/pic.png (class 1, the folder's cover picture)"},
        // 2: a title that shows the name, over art and captures however clear.
        {"a named title over a clear capture", CoverSource::best, run(picture(false, true, clear), true, true, named),
         Take::screen, CoverClass::titleScreen,
         "cover from its title screen (class 2, its title screen, showing the game's name; over g/pic.png, class 4, a screen "
         "of the game)"},
        {"a named title over clear art", CoverSource::best, run(picture(false, false, clear), true, true, named), Take::screen,
         CoverClass::titleScreen,
         "cover from its title screen (class 2, its title screen, showing the game's name; over g/pic.png, class 3, art made "
         "for the game)"},
        {"a name on a screen that is no title is a screen of the game", CoverSource::best,
         run(picture(false, false, clear), true, false, named), Take::picture, CoverClass::gameArt,
         "cover from g/pic.png (class 3, art made for the game; over its screen, class 4, a screen of the game)"},
        // 3: art that reads, over a title that names nothing or shows no name.
        {"art over a menu", CoverSource::best, run(picture(false, false, named), true, true, text), Take::picture,
         CoverClass::gameArt,
         "cover from g/pic.png (class 3, art made for the game; over its title screen, class 5, text that names nothing)"},
        {"art over a title with no name", CoverSource::best, run(picture(false, false, clear), true, true, clear),
         Take::picture, CoverClass::gameArt,
         "cover from g/pic.png (class 3, art made for the game; over its title screen, class 4, a screen of the game)"},
        // 4: the game's own screen before a picture of it.
        {"the game's own screen before a capture", CoverSource::best, run(picture(false, true, clear), true, false, clear),
         Take::screen, CoverClass::gameScreen,
         "cover from its title screen (class 4, a screen of the game; over g/pic.png, class 4, a screen of the game: the "
         "game's own screen first)"},
        {"a capture over a menu", CoverSource::best, run(picture(false, true, clear), true, true, text), Take::picture,
         CoverClass::gameScreen,
         "cover from g/pic.png (class 4, a screen of the game; over its title screen, class 5, text that names nothing)"},
        {"a screen of the game over a photo in specks", CoverSource::best, run(picture(false, false, broken), true, true, clear),
         Take::screen, CoverClass::gameScreen,
         "cover from its title screen (class 4, a screen of the game; over g/pic.png, class 5, broken into specks)"},
        // 5: the one that reads better.
        {"specks against a menu", CoverSource::best, run(picture(false, false, broken), true, true, text), Take::screen,
         CoverClass::other,
         "cover from its title screen (class 5, text that names nothing; over g/pic.png, class 5, broken into specks: 100% "
         "against 0% in clear shapes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverDecision decision = decideCover(c.covers, c.candidates);
        EXPECT_EQ(decision.take, c.take);
        EXPECT_EQ(decision.won, c.won);
        EXPECT_EQ(decision.said, c.said);
    }
}
