// The first steps a picture goes through: the region --crop names cut out,
// then turned (--rotate, clockwise) and mirrored (--flip), pixel for pixel.
#pragma once

#include <vector>

#include "pictureOptions.h"

struct RgbaPicture {
    std::vector<unsigned char> rgba;  // width x height pixels of 4 bytes, rows top to bottom
    int width = 0, height = 0;
};

// rgba: w x h pixels of 4 bytes. The region of `options` must lie inside
// the picture (cropProblem); a turn of 90 or 270 swaps width and height.
void orientPicture(const unsigned char* rgba, int w, int h, const PictureOptions& options, RgbaPicture& out);
