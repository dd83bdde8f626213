// Fitting a picture of any size onto the display's 64 x 64 pixels, in
// linear light: by area where it shrinks, by stb_image_resize where it grows.
#pragma once

#include <cstdint>
#include <vector>

constexpr int displaySide = 64;

// contain, cover and stretch as fitPicture does them; autoFrame frames the
// picture first (autoFrame.h), then fits what it framed as contain.
enum class FitMode { contain, cover, stretch, autoFrame };

// The picture as the display will show it before it is reduced to two
// tones: linear luminances (0 to 1, row by row) on a canvas, 64 x 64 for a
// cover, a sprite's own size for a sprite, and the rectangle of the canvas
// that the picture fills (with contain, the rest is black bars).
struct FittedPicture {
    std::vector<float> light;
    int canvasWidth = displaySide, canvasHeight = displaySide;
    int left = 0, top = 0, width = displaySide, height = displaySide;
    bool inside(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

// A picture taken at its own size, w x h, every pixel of it the picture:
// its pixels laid over black, or where `opaque` is given, those it sets at
// full strength and the others black. Into `picture`, whose memory is
// reused.
void pictureAsItIs(const unsigned char* rgba, int w, int h, FittedPicture& picture, const std::uint8_t* opaque = nullptr);

// rgba: w x h pixels of 4 bytes, rows top to bottom. contain: the whole
// picture, centred, the rest black; cover: fills the display, the middle of
// the picture cropped to a square; stretch: the whole picture to 64 x 64.
// Where `coverage` is given, it gets the picture's alpha (0 to 1) fitted
// the same way onto the canvas: how much of each pixel the picture covers,
// whose light is the picture's laid over black (as adjustLight.h takes it).
// (autoFrame is fitted as contain.)
FittedPicture fitPicture(const unsigned char* rgba, int w, int h, FitMode mode, std::vector<float>* coverage = nullptr);
