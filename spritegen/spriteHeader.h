// The C header of the sprites: for each, #defines of its width, height and
// frame count and its array (and mask) in program memory, ending in CR LF
// like every header of this project, the same bytes on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spriteCompress.h"

struct SpriteEntry {
    std::string name;  // the array's identifier
    std::string file;  // the picture's file name, without its folder
    int width, height, frames;
    std::string form;                  // "no mask", "mask separate", "mask interleaved"
    std::vector<std::uint8_t> image;   // the array: width, height, page bytes
    std::vector<std::uint8_t> mask;    // the separate mask's array, or empty
    // With --compress: the arrays packed for spriteunpack.h, in place of
    // `image` and `mask` in the header.
    bool packed = false;
    PackedSprite packedImage, packedMask;
};

// The name of the unpacker's header, written beside a header of packed
// sprites, which includes it.
extern const char* const unpackerName;

// The unpacker's header: the same bytes every time, lines ending in CR LF.
std::string unpackerHeader();

// The header's whole text. `headerName` is the header's file name (for its
// include guard).
std::string spriteHeader(const std::string& headerName, const std::vector<SpriteEntry>& sprites);
