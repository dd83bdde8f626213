// A sprite's art: the picture read and cut into frames. The region of
// --crop is taken from the picture (from each frame of an animated GIF)
// first; it is cut into cells of --frames WxH, left to right, top to
// bottom; an animated GIF gives its frames in order (each of those cut the
// same way). Each frame is then turned (--rotate) and mirrored (--flip) on
// its own, so a sheet's frames keep their order.
#pragma once

#include <string>
#include <vector>

#include "pictureOptions.h"

struct SpriteArt {
    int width = 0, height = 0;                     // of one frame
    std::vector<std::vector<unsigned char>> frames;  // RGBA, width x height each, rows top to bottom
};

// The largest sprite: its width and height are each one byte of the array.
constexpr int maxSpriteSide = 255;
// The most frames a sprite may have: the device's code numbers them with
// an unsigned int, 16 bits on the chip.
constexpr long long maxSpriteFrames = 65535;

// cellWidth, cellHeight: 0 for the whole picture (or region) as one frame.
// `steps`: its crop, rotate and flip are used. False, with the reason in
// `error`, when the file cannot be read or decoded, is too large, does not
// hold the region, does not divide into cells of that size, or would give
// more than maxSpriteFrames frames.
bool readSpriteArt(const std::string& path, int cellWidth, int cellHeight, const PictureOptions& steps, SpriteArt& art,
                   std::string& error);
