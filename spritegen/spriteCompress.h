// The compressed form of a sprite's arrays (spritegen --compress), which
// spriteunpack.h unpacks on the device: the width and the height as in the
// plain form, a form byte, then each frame packed on its own so that a game
// unpacks any frame directly (a frame may be packed over an earlier one,
// which is unpacked first in the same place). spriteunpack.h describes the
// bytes.
#pragma once

#include <cstdint>
#include <vector>

struct PackedSprite {
    std::vector<std::uint8_t> bytes;  // the whole array
    bool stored = false;              // packing did not make it smaller: the frames are kept plain
    std::vector<std::size_t> frames;  // where each frame (with its length) begins in `bytes`, then the end
};

// smallest: a frame may be packed over an earlier one where the bytes that
// saves are worth the cycles (up to four deep: as many more passes to unpack
// it); fast: every frame on its own, unpacked in one pass. Both weigh each
// choice by its bits and by the cycles the chip spends unpacking it.
enum class Packing { smallest, fast };

// Packs a plain array (width, height, then `frames` frames of page bytes;
// `interleaved` when image and mask bytes alternate). Every frame is unpacked
// again and compared before the result is returned.
PackedSprite packSprite(const std::vector<std::uint8_t>& plain, int frames, bool interleaved,
                        Packing packing = Packing::smallest);
