// How sure cardmake is of the cover it chose for a game, and why not: what
// a card maker of hundreds of games looks at first. A choice is doubtful
// where what it rests on is known to mislead:
//   - a screen other programs stop at too (a library's splash no press
//     leads past, a level pack's shared title): it names no game of its own;
//   - the screen the run ended on, where it found no title (the end of
//     the search: a menu, play, a prompt), or a screenshot taken where the
//     run found none;
//   - a cover that shows next to nothing (under 1% of it in shapes and
//     specks, or nearly all one tone);
//   - a screen whose lettering is lost in the shrink to 64 x 64, or a
//     picture that breaks up into specks (a photo, a grainy capture);
//   - a picture that won on clarity alone over a title screen found that
//     reads too (the two are close for a person; a photo of the device
//     often reads as clearly as its screen).
// A title reached by pressing past a splash is not doubted: past the
// splash the game's own title is as sure as any. The decision itself is
// coverDecision.h's; this says only how far to trust it. The card maker's
// own choices (CARD.INI) are never doubted, nor covers made with
// --covers picture, where cardmake weighs nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cardChoices.h"
#include "coverDecision.h"

struct DoubtFacts {
    CoverSource covers = CoverSource::best;
    const CoverCandidates* candidates = nullptr;
    CoverDecision::Take take = CoverDecision::Take::none;
    bool shared = false;  // the screen is one that other programs stop at too
};

struct CoverDoubt {
    std::string why;  // empty: sure
    bool doubtful() const { return !why.empty(); }
};

CoverDoubt coverDoubt(const DoubtFacts& facts);

// The bounds of the marks.
struct DoubtBounds {
    static constexpr double leastLit = 0.005, mostLit = 0.98;  // shares of a cover's pixels lit
    static constexpr double leastClarity = 0.5;  // a cover's score (coverChoice.h) below it has broken up
};

// The lines that end cardmake's output: the games on the card whose
// section holds doubt=, in the sections' order, a line each
// ("  NAME.HEX "Title": why") under a line that counts them; nothing
// when no cover is in doubt.
std::string doubtfulLines(const std::vector<GameChoices>& sections);
