// Finding a game's title screen among the screens it sends: the first
// screen, after the start-up animation, that stays still for half a second
// and shows more than a splash. Blank screens (one colour) are not titles,
// nor is a picture that came to rest by sliding (the shared start-up
// animation slides its logo in; the same picture was sent before shifted
// up or down).
#pragma once

#include <cstdint>
#include <deque>

#include "displayController.h"

class TitleFinder {
public:
    explicit TitleFinder(std::uint64_t stillCycles) : stillCycles_(stillCycles) {}

    // A screen the game sent at `cycle`.
    void sent(const Screen& screen, std::uint64_t cycle);
    // The device's time has reached `cycle`: the screen shown has stayed
    // until now.
    void timeIs(std::uint64_t cycle);

    bool found() const { return found_; }
    // The title, once found; else the best there was: the screen shown now
    // when it is not blank, else the last one that was not.
    const Screen& title() const;
    // When the title (or the screen title() gives) was first shown.
    std::uint64_t since() const;
    // Whether any screen that was not blank was shown at all.
    bool anyPicture() const { return anyPicture_; }

    static bool blank(const Screen& screen);
    // Whether `later` is `earlier` moved up or down by a whole number of rows.
    static bool slid(const Screen& earlier, const Screen& later);

private:
    std::uint64_t stillCycles_;
    Screen shown_{};
    std::uint64_t shownSince_ = 0;
    bool judged_ = false;  // the screen shown has been judged already
    std::deque<Screen> before_;  // the screens shown before it, latest last
    bool found_ = false, anyPicture_ = false;
    Screen title_{}, lastPicture_{};
    std::uint64_t titleSince_ = 0, lastPictureSince_ = 0;
};
