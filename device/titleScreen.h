// Finding a game's title screen among the screens it sends.
//
// A still title comes first: the first screen, after the start-up
// animation, that stays unchanged for half a second (stillCycles) and shows
// more than a splash. Blank screens (one colour) are not titles, nor is a
// picture that came to rest by sliding (the shared start-up animation
// slides its logo in; the same picture was sent before shifted up or down).
//
// A title that never stands still (a blinking prompt, twinkling stars, a
// banner scrolling in a band, a sprite walking over the logo, a bobbing
// logo) is taken as soon as the screens shown in the last half second, the
// window, make a moving title:
//   - none of them is blank, and the screen changed in each half of the
//     window, lighting some pixels and putting out others: an animation
//     goes on (a single change is a new picture; a change and its undoing
//     early in the window, a flash or a glint, is a picture settling; a
//     picture still being drawn only lights pixels, one being wiped only
//     puts them out);
//   - their held pixels, those lit in every one of them, are at least
//     three fifths of the lit pixels of the most lit of them. On a title of
//     1,800 lit pixels, ten moving stars leave nearly all of it held, a
//     prompt blinking on a twentieth of the screen nine tenths, a sprite
//     walking across it nine tenths, a banner scrolling along a sixth of
//     the screen three quarters; noise or a new picture hold next to
//     nothing (a level scrolling whole is judged by its motion, below).
//     Not a half: a picture moved a few rows still holds about half of
//     itself (its upright strokes). A third is enough where the animation
//     loops in place, a screen of the window coming back in it after
//     another with no motion (a large prompt blinking on a thin title), as a
//     transition does not;
//   - the picture did not move one way only. A screen moved when it is the
//     one before shifted by up to 4 pixels each way (the shift explains the
//     change at least twice as well as no shift): a window whose picture
//     moved one way only is a slide or a scroll, never a title; one whose
//     picture moved and came back is a bounce, and a pixel of it counts as
//     held where each screen shows it in place or where the motion took it.
// Of the window's screens the one taken is the most typical: the one whose
// lit pixels were lit for the most of the window (the sum over its lit
// pixels of the square of the share of the window each was lit; the
// earliest at a tie), so that a blinking prompt is taken where it shows.
// A game that shows neither within the search is offered the best there
// was (title()).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "displayController.h"

// How a title was found: unchanged for the half second, moving, or not
// found (the best there was).
enum class TitleKind { still, moving, fallback };

class TitleFinder {
public:
    // A screen a bit a pixel: row y in words 2y (x 0..63) and 2y+1, bit x % 64.
    using Bits = std::array<std::uint64_t, 2 * screenHeight>;
    static Bits bitsOf(const Screen& screen);
    // A screen as bits with its lit pixels counted in bands of 8 rows: two
    // screens whose counts are far apart are told not nearly the same without
    // comparing their pixels, as a screen is against every splash of a card.
    struct Counted {
        Bits bits{};
        std::array<int, screenHeight / 8> bands{};
        int lit = 0;
    };
    static Counted countedOf(const Bits& bits);

    explicit TitleFinder(std::uint64_t stillCycles);

    // A screen the game sent at `cycle`.
    void sent(const Screen& screen, std::uint64_t cycle);
    // The device's time has reached `cycle`: the screen shown has stayed
    // until now.
    void timeIs(std::uint64_t cycle);

    bool found() const { return kind_ != TitleKind::fallback; }
    // still or moving once found, fallback before.
    TitleKind kind() const { return kind_; }
    // The title, once found; else the best there was: the screen shown now
    // when it is not blank, else the last one that was not.
    const Screen& title() const;
    // When the title (or the screen title() gives) was first shown.
    std::uint64_t since() const;
    // Whether any screen that was not blank was shown at all.
    bool anyPicture() const { return anyPicture_; }

    // Whether the title found is nearly `screen` (nearlySame), or, for a
    // moving one, any screen of its window is.
    bool tookLike(const Screen& screen) const;
    // The same for a screen counted (countedOf), for one asked of again and again.
    bool tookLike(const Counted& screen) const;
    // The title found is not one (a splash to press past): the search goes
    // on from `cycle`, the screens shown before it not counted, so that the
    // same screen, still there, is found again half a second later.
    void passOver(std::uint64_t cycle);

    static bool blank(const Screen& screen);
    // Whether `later` is `earlier` moved up or down by a whole number of rows.
    static bool slid(const Screen& earlier, const Screen& later);
    // Whether two screens differ in at most one pixel in 32 of those lit in
    // either (a digit or a few sparkles).
    static bool nearlySame(const Screen& a, const Screen& b);
    // Whether `after` is another picture than `before`, a cut: it holds
    // fewer than a third of the lit pixels of the more lit of the two, with
    // the picture moved up to `reach` pixels each way (an animation in place
    // or a motion holds most of them), or it is blank where `before` is not.
    static bool cut(const Screen& before, const Screen& after);
    // The same for screens as bits (bitsOf), for a run's screens in turn.
    static bool cut(const Bits& before, const Bits& after);

private:
    struct Shown {
        Bits bits;
        std::uint64_t since;
        int lit;
        int x = 0, y = 0;  // where the game's motion has taken the picture
        bool moved = false;  // shifted from the screen before, not redrawn
        bool lights = false, putsOut = false;  // against the screen before
        bool again = false;  // the same as an earlier screen of the window,
        std::uint64_t againOf = 0;  // shown from then
    };

    void lookForStill(std::uint64_t cycle);
    void lookForMoving(std::uint64_t cycle);

    std::uint64_t stillCycles_;
    Screen shown_{};
    std::uint64_t shownSince_ = 0;
    std::uint64_t lookFrom_ = 0;  // screens before this are not counted (passOver)
    bool judged_ = false;  // the screen shown has been judged still already
    std::deque<Screen> before_;  // the screens shown before it, latest last
    std::deque<Shown> window_;   // the screens shown in the last stillCycles, and the one before
    bool anyPicture_ = false;
    TitleKind kind_ = TitleKind::fallback;  // fallback until a title is found
    Screen title_{}, lastPicture_{};
    std::uint64_t titleSince_ = 0, lastPictureSince_ = 0;
    std::vector<Counted> taken_;  // the screens of the title's window
};
