// Which of a game's two covers a person would know it by: the one made of
// its picture or the one made of its title screen. A cover reads where its
// pixels make clear shapes: pieces of one tone, a letter or a sprite, big
// enough to be seen as a shape. A picture of many colours made two-tone
// often breaks up into specks (a photo, a gradient of a banner), however
// large its shapes; a title screen's lettering, however thin, stays whole.
// A cover that is nearly all one tone shows nothing.
#pragma once

#include <cstdint>

// How a 64 x 64 cover (1 = lit) reads.
struct CoverClarity {
    double shapes = 0;  // share of its pixels in clear shapes, less the ground (the largest piece)
    double specks = 0;  // share of its pixels in pieces too small to be shapes
    // The share of what it shows (all but its ground) in clear shapes; 0
    // for a cover that shows less than `leastShapes` in them.
    double score() const { return shapes < leastShapes ? 0.0 : shapes / (shapes + specks); }
    static constexpr double leastShapes = 0.01;
};

// Pieces of one tone are joined through their sides; a piece of fewer
// than `speckPixels` pixels is a speck.
constexpr int speckPixels = 4;

CoverClarity coverClarity(const std::uint8_t* lit);

// What a person makes of a 64 x 64 cover (1 = lit): whether it names the
// game, or shows nothing much. Its ground is the tone of its largest piece
// (joined through sides); its ink is the other tone, in pieces joined
// through sides and corners. A letter is a piece of ink 5 to 40 pixels
// tall, no wider than half as much again, whose strokes are kept: not a
// blob (at most four fifths of its box inked) unless it is a thin upright
// (an I, an l). Letters make a row where they stand side by side, of about
// the same height (within a half of each other), their heights overlapping
// by three fifths, no farther apart than the taller is tall. Lettering is a
// row of three letters or more.
//   - It shows a name: some lettering, and it is not text that names
//     nothing.
//   - Text that names nothing (a menu, a page of help, a prompt): two rows
//     of lettering or more, none a quarter taller than the shortest, and
//     no more ink outside the rows than in them (a portrait beside a
//     credit, a box around a prompt).
//   - Nearly blank or full: its ink, less a frame around it (a piece whose
//     box reaches across nearly all of the cover both ways, at most a third
//     inked), under 1% of the cover.
struct CoverReading {
    CoverClarity clarity;
    int letteringRows = 0;   // rows of three letters or more
    int tallestLettering = 0, shortestLettering = 0;  // their heights, in pixels
    double inkShare = 0;     // of the cover, less a frame
    bool textOnly = false;   // text that names nothing
    bool nearlyBlank() const { return inkShare < 0.01; }
    bool showsName() const { return letteringRows > 0 && !textOnly && !nearlyBlank(); }
};

CoverReading readCover(const std::uint8_t* lit);

// Whether a picture has the display's shape (2:1) or another handheld's
// (7:4, 84 x 48), within 2%: a capture of a screen, however blown up or
// smoothed.
bool screenShaped(int width, int height);

// Whether a screen of the display (128 x 64, a byte a pixel, rows top to
// bottom, 1 lit), made a cover as a card makes it by default, may be an
// intro that waits for a button rather than a title: it shows no name and
// nothing drawn either (text that names nothing, nearly blank or full, or
// specks: a credit, a save prompt, an empty frame).
bool screenMayBeIntro(const std::uint8_t* screen);
