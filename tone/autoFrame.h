// Framing the art that comes with games, as a person frames it by hand
// (picfit --fit auto):
//   1. a margin of one colour, the colour the four corners share, is cut
//      away (letterbox bars, a frame, the plain ground around a logo), and
//      any margin within it, until the art's own ground is cut: a margin of
//      one of the colours of two-tone art inside it. Within that ground all
//      is art (a box's outline, a banner's band, a bar along its edge);
//   2. a whole-factor nearest-neighbour blow-up (2x, 3x, 4x...) is taken as
//      the art it blows up;
//   3. art of two colours that fits the display is copied pixel for pixel,
//      centred on its own ground colour (of its two colours, the one of
//      more of the margins around it and within them, where it had one;
//      else the colour of most of its pixels), the lighter colour lit (art
//      of more colours is fitted as contain fits it, blow-up and all, which
//      keeps its pixels sharp where it shrinks by whole factors);
//   4. two-tone art that does not fit is shrunk by a whole factor; where
//      that is 3 or more (a banner), a part of it may be shown larger
//      instead (down to the art's own pixels): whichever keeps more of its
//      shapes (pieces of ink) whole and readable, their strokes and the gaps
//      beside them a display pixel wide or more, each shape counted by its
//      height; a part must keep a quarter more than the whole.
// A picture with none of these traits (no margin, no blow-up, many colours)
// is fitted whole as contain fits it; so is any other art once its margin
// is cut away. The region framed is a region of the picture, as
// --crop takes it: the same region given by hand gives the same cover.
#pragma once

#include <cstdint>
#include <vector>

#include "fitPicture.h"
#include "pictureOptions.h"
#include "toneMethods.h"

// A region of a picture, in its pixels.
struct PictureRegion {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRegion& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The region auto frames of a w x h picture (rgba, 4 bytes a pixel), before
// it is turned or mirrored: the whole picture where it has none of the
// traits above. Transparent parts are taken laid over `background`.
PictureRegion autoRegion(const unsigned char* rgba, int w, int h, Background background);

// The ground of the art auto cuts out of the picture (4 bytes into
// `ground`): the colour of the margin it cut, or for two-tone art the one
// of its colours of more of the margins around and within it; false when
// it cuts none.
bool marginGround(const unsigned char* rgba, int w, int h, unsigned char ground[4]);

// The margin of one colour cut away: the region left when whole rows and
// columns of the colour of the four corners are taken off each side (all
// fully transparent pixels being one colour); the whole picture when the
// corners differ or nothing else is left. Only the outer margin: auto cuts
// again while what is left has one (a ground inside a frame).
PictureRegion trimOuterMargin(const unsigned char* rgba, int w, int h);

// The largest whole factor k (1 if none) by which the picture is a
// nearest-neighbour blow-up: w and h multiples of k, every k x k block from
// the top left corner of one colour.
int blowUpFactor(const unsigned char* rgba, int w, int h);

// The picture w x h shrunk by the factor k of its blow-up: the top left
// pixel of each k x k block.
std::vector<unsigned char> undoBlowUp(const unsigned char* rgba, int w, int h, int k);

// Art of at most two colours, laid over the background: its ground (the
// colour `ground` points to where that is one of them, laid over the
// background too; else the colour of most of its pixels, the darker one at
// a tie) and the other colour, its ink, and which of them is lit (the
// lighter).
struct TwoToneArt {
    std::vector<std::uint8_t> ink;  // 1 where the art has its ink colour
    int width = 0, height = 0;
    bool groundLit = false, inkLit = true;
};

// Whether the w x h picture, laid over `background`, has at most two
// colours; `art` then holds them.
bool readTwoToneArt(const unsigned char* rgba, int w, int h, Background background, TwoToneArt& art,
                    const unsigned char* ground = nullptr);

// Two-tone art on the display, centred on its ground colour: pixel for
// pixel where it fits, else shrunk by the least whole factor that fits it,
// each display pixel taking its ink where the ink covers at least half of
// the art it shows. Sets all of `lit`; returns the rectangle the art fills.
FittedPicture twoToneCover(const TwoToneArt& art, DisplayPixels lit);
