// The title test games (titleGame.c, one program for each of
// titlePictures.h's games, and blinkGame.ino on the usual core) on the
// simulated device: every screen they send is the one titlePictures.h
// says, frame by frame, and the splash games wait for their button.

#include <algorithm>
#include <string>
#include <vector>

#include "gameFiles.h"
#include "games/titlePictures.h"

namespace {

// The screens a game sent from its first picture on; before it come the
// blank ones of the display's reset and set-up.
std::vector<Frame> picturesSent(const RunOutcome& run)
{
    const Screen blank{};
    auto first = std::find_if(run.frames.begin(), run.frames.end(), [&](const Frame& frame) { return frame.screen != blank; });
    return std::vector<Frame>(first, run.frames.end());
}

// The bounds of what a picture lights, and how many pixels it lights.
struct Lit {
    int left = screenWidth, top = screenHeight, right = -1, bottom = -1, count = 0;
};

Lit litIn(const Screen& screen)
{
    Lit lit;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (screen[static_cast<std::size_t>(y * screenWidth + x)]) {
                lit.left = std::min(lit.left, x);
                lit.right = std::max(lit.right, x);
                lit.top = std::min(lit.top, y);
                lit.bottom = std::max(lit.bottom, y);
                ++lit.count;
            }
    return lit;
}

bool rowLit(const Screen& screen, int y, int left, int right)
{
    for (int x = left; x <= right; ++x)
        if (!screen[static_cast<std::size_t>(y * screenWidth + x)]) return false;
    return true;
}

bool columnLit(const Screen& screen, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        if (!screen[static_cast<std::size_t>(y * screenWidth + x)]) return false;
    return true;
}

Screen titleOf(TitleGame game, uint16_t frame)
{
    return drawn([&](int x, int y) { return titleGamePixel(game, frame, x, y); });
}

}  // namespace

TEST(TitleGames, EveryScreenIsTheOneItsPicturesSayAtTheGamesRate)
{
    // Each run long enough for its movement to come round: the prompt back
    // on (32 frames), the bounce turning at both sides (40 and 64 frames),
    // the car back at the left (72), the band's text round (132).
    const struct {
        TitleGame game;
        const char* name;
        double seconds;
    } games[] = {{titleBlink, "titleBlink", 1.4},   {titleStars, "titleStars", 1.2},   {titleScroll, "titleScroll", 2.5},
                 {titleBounce, "titleBounce", 1.4}, {titleSlide, "titleSlide", 1.6},   {titleNoise, "titleNoise", 0.5},
                 {titleBold, "titleBold", 0.5},     {titleBoxed, "titleBoxed", 0.5},   {titleBanded, "titleBanded", 0.5}};
    for (const auto& game : games) {
        SCOPED_TRACE(game.name);
        const std::string file = std::string(game.name) + ".hex";
        NEED_GAME(file);
        RunPlan plan;
        plan.seconds = game.seconds;
        plan.keepFrames = true;
        const RunOutcome run = runGame(gameFlash(file), plan);
        EXPECT_EQ(run.crash, "");
        const std::vector<Frame> sent = picturesSent(run);
        // The still picture is drawn before the first screen, in at most
        // 0.3 s.
        ASSERT_GE(sent.size(), static_cast<std::size_t>((game.seconds - 0.3) * 62.5));
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].screen != titleOf(game.game, static_cast<uint16_t>(i))) {
                ADD_FAILURE() << "frame " << i << " is not the game's";
                break;
            }
            if (i > 0) {
                EXPECT_NEAR(deviceSeconds(sent[i].cycle - sent[i - 1].cycle), 0.016, 0.001) << "frame " << i;
            }
        }
    }
}

TEST(TitleGames, TheSplashWaitsForItsButtonThenTheGamesOwnTitleStays)
{
    // The other button first, then the splash's own; the blink game's
    // prompt blinks from its title's first frame.
    const struct {
        const char* file;
        Button other, button;
        bool blinkGame;
        TitleGame game;
    } games[] = {{"splashA.hex", Button::b, Button::a, false, splashA},
                 {"splashB.hex", Button::b, Button::a, false, splashB},
                 {"splashC.hex", Button::b, Button::a, false, splashC},
                 {"splashOnB.hex", Button::a, Button::b, false, splashOnB},
                 {"blinkGame.hex", Button::b, Button::a, true, splashA}};
    const Screen splash = drawn(splashPixel);
    for (const auto& game : games) {
        SCOPED_TRACE(game.file);
        NEED_GAME(game.file);
        RunPlan plan;
        plan.seconds = 2.1;
        plan.keepFrames = true;
        plan.presses = {{game.other, 0.6, 0.1}, {game.button, 1.2, 0.1}};
        const RunOutcome run = runGame(gameFlash(game.file), plan);
        EXPECT_EQ(run.crash, "");
        const std::vector<Frame> sent = picturesSent(run);
        std::size_t i = 0;
        for (; i < sent.size() && sent[i].screen == splash; ++i) {
        }
        ASSERT_GT(i, 0u) << "no splash";
        ASSERT_LT(i, sent.size()) << "the splash stayed";
        EXPECT_GT(deviceSeconds(sent[i - 1].cycle), 1.2 - 0.02) << "the splash went before its button";
        EXPECT_LT(deviceSeconds(sent[i].cycle), 1.2 + 0.4);
        ASSERT_GE(sent.size() - i, 30u);
        for (uint16_t frame = 0; i < sent.size(); ++i, ++frame) {
            const Screen title = game.blinkGame ? drawn([&](int x, int y) { return blinkGamePixel(frame, x, y); })
                                                : titleOf(game.game, frame);
            if (sent[i].screen != title) {
                ADD_FAILURE() << "the title's frame " << frame << " is not the game's";
                break;
            }
        }
    }
}

TEST(TitleGames, EachTitleIsOfItsOwnAndShapedAsItsGameSays)
{
    std::vector<Screen> pictures = {drawn(splashPixel), drawn([](int x, int y) { return blinkGamePixel(0, x, y); })};
    for (int game = titleBlink; game <= levelPackA; ++game) pictures.push_back(titleOf(static_cast<TitleGame>(game), 0));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;

    // One line of bold capitals, 97x13, 2% of the screen lit.
    const Lit bold = litIn(titleOf(titleBold, 0));
    EXPECT_EQ(bold.right - bold.left + 1, 97);
    EXPECT_EQ(bold.bottom - bold.top + 1, 13);
    EXPECT_NEAR(bold.count / 8192.0, 0.02, 0.002);

    // Art in a window of at most 64x64 and 60x40, with a solid bar of ink
    // across its top edge (and the bottom's, for the banded one), but not
    // all round: its sides are open.
    const Screen boxedTitle = titleOf(titleBoxed, 0), bandedTitle = titleOf(titleBanded, 0);
    const Lit boxed = litIn(boxedTitle), banded = litIn(bandedTitle);
    EXPECT_LE(boxed.right - boxed.left + 1, 64);
    EXPECT_LE(boxed.bottom - boxed.top + 1, 64);
    EXPECT_TRUE(rowLit(boxedTitle, boxed.top, boxed.left, boxed.right));
    EXPECT_FALSE(rowLit(boxedTitle, boxed.bottom, boxed.left, boxed.right));
    EXPECT_EQ(banded.right - banded.left + 1, 60);
    EXPECT_EQ(banded.bottom - banded.top + 1, 40);
    EXPECT_TRUE(rowLit(bandedTitle, banded.top, banded.left, banded.right));
    EXPECT_TRUE(rowLit(bandedTitle, banded.bottom, banded.left, banded.right));
    for (const auto& [title, lit] : {std::pair{boxedTitle, boxed}, std::pair{bandedTitle, banded}}) {
        EXPECT_FALSE(columnLit(title, lit.left, lit.top, lit.bottom));
        EXPECT_FALSE(columnLit(title, lit.right, lit.top, lit.bottom));
    }
}

// The title is where the game waits: a maker's credit that gives way by
// itself after 2 s is an intro, passed; a title that gives way to its high
// scores and comes back is the title, as first shown. Without patience the
// first screen taken is the title, intro or not.
TEST(TitleGames, IntrosArePassedAndTitlesComeBack)
{
    NEED_GAME("introThenTitle.hex");
    NEED_GAME("titleLoop.hex");
    const double frame = 0.016;
    const Screen credit = titleOf(introThenTitle, 0), knight = titleOf(introThenTitle, titleIntroFrames);
    RunOutcome run = runGame(gameFlash("introThenTitle.hex"), RunPlan{});
    EXPECT_EQ(run.crash, "");
    EXPECT_EQ(run.titleKind, TitleKind::still);
    EXPECT_EQ(run.screen, knight);
    ASSERT_EQ(run.intros.size(), 1u);
    const double shown = deviceSeconds(run.intros[0].since), gone = deviceSeconds(run.intros[0].until);
    EXPECT_LT(shown, 0.5);
    EXPECT_NEAR(gone - shown, titleIntroFrames * frame, 0.2);
    EXPECT_EQ(run.screenCycle, run.intros[0].until);

    RunPlan hasty;
    hasty.patience = 0;
    run = runGame(gameFlash("introThenTitle.hex"), hasty);
    EXPECT_EQ(run.screen, credit);
    EXPECT_TRUE(run.intros.empty());

    run = runGame(gameFlash("titleLoop.hex"), RunPlan{});
    EXPECT_EQ(run.titleKind, TitleKind::still);
    EXPECT_EQ(run.screen, titleOf(titleLoop, 0));
    EXPECT_TRUE(run.intros.empty());
    EXPECT_LT(deviceSeconds(run.screenCycle), 0.5);
    EXPECT_GT(deviceSeconds(run.endCycle), 2 * titleIntroFrames * frame);  // found when it came back
}

// A screen that waits for A before the title (a credit, a save prompt) is
// an intro where the plan says it may be one: pressed on once, a better
// title follows. Where the game stays (a menu), goes into play (a level
// pack) or comes to no better a title, the screen pressed on is the title.
TEST(TitleGames, ScreensThatWaitForAPressBeforeTheTitleAreIntros)
{
    for (const char* game : {"creditWaits.hex", "savePrompt.hex", "titleMenu.hex", "levelPackA.hex"}) NEED_GAME(game);
    auto waiting = [](TitleGame game) { return drawn([&](int x, int y) { return titleWaitingPixel(game, x, y); }); };
    const Screen credit = waiting(creditWaits), prompt = waiting(savePrompt);
    // A plan that takes these screens for intros, or every screen.
    const std::vector<Screen> maybe = {credit, prompt, titleOf(titleMenu, 0)};
    auto onlyThese = [&](const Screen& screen) { return std::find(maybe.begin(), maybe.end(), screen) != maybe.end(); };
    auto every = [](const Screen&) { return true; };
    const struct {
        const char* what;
        const char* file;
        std::function<bool(const Screen&)> mayBeIntro;
        Screen title;
        std::vector<Screen> intros;
    } cases[] = {
        {"a credit", "creditWaits.hex", onlyThese, titleOf(creditWaits, 0), {credit}},
        {"a save prompt", "savePrompt.hex", onlyThese, titleOf(savePrompt, 0), {prompt}},
        {"no press asked for", "creditWaits.hex", nullptr, credit, {}},
        {"what follows is no better a title", "creditWaits.hex", every, credit, {}},
        {"a menu that stays", "titleMenu.hex", onlyThese, titleOf(titleMenu, 0), {}},
        {"a title that A leads into play", "levelPackA.hex", every, titleOf(levelPackA, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunPlan plan;
        plan.mayBeIntro = c.mayBeIntro;
        const RunOutcome run = runGame(gameFlash(c.file), plan);
        EXPECT_EQ(run.crash, "");
        EXPECT_TRUE(run.titleFound());
        EXPECT_EQ(run.screen, c.title);
        ASSERT_EQ(run.intros.size(), c.intros.size());
        for (std::size_t i = 0; i < c.intros.size(); ++i) EXPECT_EQ(run.intros[i].screen, c.intros[i]);
        // Nothing is pressed on longer than it takes to tell.
        EXPECT_LT(deviceSeconds(run.endCycle), 12.0);
    }
}
