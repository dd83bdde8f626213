// Which of a game's candidates becomes its cover, and why: the picture
// picked of its folder and the screen its run found, each already made a
// cover. What a person recognises a game by, in this order, each judged on
// its cover as the device shows it (readCover, coverChoice.h):
//   1. the folder's cover picture (cover.png, ...), the collection's or the
//      card maker's own choice, always;
//   2. the game's own title screen, found after its intros, where its cover
//      shows the game's name: lettering kept, not text that names nothing;
//   3. art made for the game (a banner, a logo, box art) whose cover reads:
//      most of what it shows in clear shapes (artReads), not nearly blank;
//   4. a screen of the game: a screen its run ended on or a title that
//      shows no name, or a picture of the display (a capture of play, the
//      display's shape or another handheld's, blown up or smoothed; a photo
//      of the device that still reads); the game's own screen first;
//   5. anything else: text that names nothing (a menu, help, a prompt), a
//      cover nearly blank or full, a picture that breaks up into specks (a
//      photo of the device on a desk).
// Within classes 4 and 5 the game's own screen is taken before a picture
// of it, the one that reads better among pictures and screens of class 5.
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
    bool pictureIsScreen = false;  // it shows the display, or has its shape (screenShaped): a screen of the game
    const std::uint8_t* pictureLit = nullptr;  // its 64 x 64 cover, 1 lit

    // The game's run, where it was run: whether it showed a screen, whether
    // that is a title found (not the screen it ended on), where the screen
    // comes from (for the game's line), why there is none.
    bool ran = false, shown = false, titleFound = false;
    std::string screenFrom, why;
    const std::uint8_t* screenLit = nullptr;
};

// The classes above; none where a game is listed without a cover.
enum class CoverClass { none = 0, coverPicture = 1, titleScreen = 2, gameArt = 3, gameScreen = 4, other = 5 };

// The least share of a picture's cover in clear shapes (CoverClarity::score)
// for it to read as art made for the game.
constexpr double artReads = 0.65;

struct CoverDecision {
    enum class Take { none, picture, screen } take = Take::none;
    // The class of the candidate taken: how sure the choice is (1 and 2
    // are what a person would keep; 5 is worth a look).
    CoverClass won = CoverClass::none;
    // The game's line says it: "cover from ..." with the class that won
    // and why in brackets, or why it is listed without one.
    std::string said;
};

CoverDecision decideCover(CoverSource covers, const CoverCandidates& candidates);
