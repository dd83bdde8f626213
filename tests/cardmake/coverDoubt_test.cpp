// How sure a cover's choice is: each kind of doubt on the covers that
// carry it, and the choices nothing is doubted in.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "coverDoubt.h"

namespace {

using Cover = std::array<std::uint8_t, 64 * 64>;
using Take = CoverDecision::Take;

// Lights from up to, but not including, to on both axes: block(30, 32) is 2 x 2, four pixels, and
// block(0, 64) is the whole cover. to must not pass 64, or the last rows would be written beyond
// the array.
Cover block(int from, int to)  // a square: one clear shape
{
    // The braces set every pixel to 0, which the loops rely on, as they write only the lit ones.
    Cover lit{};
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x) lit[static_cast<std::size_t>(y * 64 + x)] = 1;
    return lit;
}

// The same pixels are doubted in different words by where they stand: on a screen the lettering is
// lost, in a picture they are grain, and as the folder's cover picture they raise no doubt.
Cover specks()  // a photo broken up: every other pixel
{
    Cover lit{};
    for (int i = 0; i < 64 * 64; ++i) lit[static_cast<std::size_t>(i)] = ((i / 64 + i) % 2) == 0;
    return lit;
}

}  // namespace

TEST(CoverDoubt, MarksWhatMisleads)
{
    const Cover clear = block(20, 44), speck = block(30, 32), full = block(0, 64), broken = specks();
    // A game that ran and showed a screen, with no picture. Only a pointer to the pixels is kept,
    // so the covers above must outlive the table.
    auto run = [](bool found, const Cover& screen) {
        CoverCandidates c;
        c.ran = c.shown = true;
        c.titleFound = found;
        c.screenLit = screen.data();
        return c;
    };
    // Adds a picture to a copy of the candidates given: with(run(...), ...) holds both a screen
    // and a picture, with(CoverCandidates{}, ...) a picture whose game did not run.
    auto with = [](CoverCandidates c, const Cover& picture, bool isScreen = false, bool isCover = false) {
        c.picture = "g/pic.png";
        c.pictureLit = picture.data();
        c.pictureIsScreen = isScreen;
        c.pictureIsCover = isCover;
        return c;
    };
    struct Case {
        const char* what;
        CoverSource covers;
        CoverCandidates candidates;
        // Set by each row and not worked out by decideCover, so the doubt is tested apart from the
        // choice.
        Take take;
        bool shared;
        std::string why;
    };
    // Some neighbouring rows differ in one fact, to show what a doubt hangs on: a clear picture
    // over a title is doubted while the title's screen is clear too, but not when that screen is a
    // 2 x 2 speck.
    const Case cases[] = {
        {"a title found, clear", CoverSource::best, run(true, clear), Take::screen, false, ""},
        {"a title other programs stop at", CoverSource::best, run(true, clear), Take::screen, true,
         "a screen other programs show too"},
        {"the end of the search", CoverSource::game, run(false, clear), Take::screen, false,
         "no title found: the screen its run ended on"},
        {"a speck", CoverSource::best, run(true, speck), Take::screen, false, "a cover that shows next to nothing"},
        {"all lit", CoverSource::best, run(true, full), Take::screen, false, "a cover that shows next to nothing"},
        {"lettering broken up", CoverSource::best, run(true, broken), Take::screen, false,
         "its lettering lost in the shrink"},
        {"a grainy picture", CoverSource::best, with(CoverCandidates{}, broken), Take::picture, false,
         "a grainy picture (a photo?)"},
        {"a picture over a title that reads", CoverSource::best, with(run(true, clear), clear), Take::picture, false,
         "its picture won on clarity alone over its title screen"},
        {"a picture over a title that does not", CoverSource::best, with(run(true, speck), clear), Take::picture, false, ""},
        {"a screenshot where no title was found", CoverSource::best, with(run(false, clear), clear, true), Take::picture,
         false, "a screenshot, where its run found no title"},
        {"a picture where the game did not run", CoverSource::best, with(CoverCandidates{}, clear), Take::picture, false, ""},
        // Never doubted: the folder's cover picture, pictures alone, no cover.
        {"the cover picture", CoverSource::best, with(run(true, clear), broken, false, true), Take::picture, false, ""},
        {"--covers picture", CoverSource::picture, with(CoverCandidates{}, broken), Take::picture, false, ""},
        {"no cover", CoverSource::best, CoverCandidates{}, Take::none, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoubtFacts facts;
        facts.covers = c.covers;
        // Points into the row itself, which stays in place through the call below.
        facts.candidates = &c.candidates;
        facts.take = c.take;
        facts.shared = c.shared;
        // An empty why means that nothing is doubted.
        EXPECT_EQ(coverDoubt(facts).why, c.why);
    }
}

TEST(CoverDoubt, ListsTheDoubtfulGamesOnTheCard)
{
    auto game = [](const char* name, const char* title, const char* doubt, bool removed = false) {
        GameChoices g;
        g.name = name;
        g.title.text = title;
        g.doubt.text = doubt;
        if (removed) g.remove.text = "yes";
        return g;
    };
    // With no game in doubt the result is empty, without even the heading.
    EXPECT_EQ(doubtfulLines({game("ZAP", "Zap", "")}), "");
    // Four games go in and two are counted: ROCK has no doubt, and GONE has one but is marked
    // removed. The number in the heading is that of the lines under it, which keep the order
    // given.
    EXPECT_EQ(doubtfulLines({game("ZAP", "Zap", "a cover that shows next to nothing"), game("ROCK", "Rock", ""),
                             game("GONE", "Gone", "a grainy picture (a photo?)", true),
                             game("PACK", "Pack", "a screen other programs show too")}),
              "2 covers in doubt, to look at first (doubt= in CARD.INI):\n"
              "  ZAP.HEX \"Zap\": a cover that shows next to nothing\n"
              "  PACK.HEX \"Pack\": a screen other programs show too\n");
}
