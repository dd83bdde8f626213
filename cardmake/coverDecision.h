// Which of a game's candidates becomes its cover, and why: the picture
// picked of its folder and the screen its run found, each already made a
// cover. A person's order:
//   - the folder's cover picture (cover.png, ...), the collection's or the
//     card maker's own choice, always;
//   - the game's own title screen, found, over any screen of play among its
//     pictures (a picture that shows the display): a screenshot of the title
//     is the title screen, and the clean one is taken;
//   - art made for the game (a banner, a logo with its name) against the
//     title screen: the one that reads better (coverChoice.h);
//   - a picture where the run found no title, the screen it ended on where
//     the game has no picture.
// What cardmake, the page and the tests all ask.
#pragma once

#include <cstdint>
#include <string>

// Where covers come from: the game's picture, its title screen, or the one
// a person would pick of the two.
enum class CoverSource { picture, game, best };

struct CoverCandidates {
    // The picture picked of the game's folder; empty path when none.
    std::string picture;
    bool pictureIsCover = false;   // the folder's cover picture
    bool pictureIsScreen = false;  // it shows the display: a screen of the game
    const std::uint8_t* pictureLit = nullptr;  // its 64 x 64 cover, 1 lit

    // The game's run, where it was run: whether it showed a screen, whether
    // that is a title found (not the screen it ended on), where the screen
    // comes from (for the game's line), why there is none.
    bool ran = false, shown = false, titleFound = false;
    std::string screenFrom, why;
    const std::uint8_t* screenLit = nullptr;
};

struct CoverDecision {
    enum class Take { none, picture, screen } take = Take::none;
    // The game's line says it: "cover from ..." with why in brackets, or
    // why it is listed without one.
    std::string said;
};

CoverDecision decideCover(CoverSource covers, const CoverCandidates& candidates);
